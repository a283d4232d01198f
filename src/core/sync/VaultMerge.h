#pragma once

#include <nlohmann/json.hpp>

namespace velnor {

// Record-by-record merge of two vault documents. Per record the side with the
// newer merge time (`updatedAt`, else `createdAt`, else 0) wins, ties keep the
// local record, and an id in either side's deletion records removes the record
// for good. The local document is changed in place; the cloud one is only read.
//
// Throws TypeFailure on a malformed document. Record lists merged before the
// failing one stay merged in `local`, and `local` keeps the `deletedIds` object
// it was given (or the empty one added for it); the merged deletion records are
// only applied when every list merged.
void _mergeVaults(nlohmann::ordered_json& local, const nlohmann::ordered_json& cloud);

// The ordered union of one deletion category: local ids in order, then cloud ids
// not seen yet. A null array (how callers pass an absent one) counts as empty.
nlohmann::ordered_json _mergeDeletedIds(const nlohmann::ordered_json& local,
                                        const nlohmann::ordered_json& cloud);

} // namespace velnor

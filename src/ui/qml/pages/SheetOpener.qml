// Opens an editor sheet above the window's content and closes it when the screen
// that opened it goes away (a tab switch, or the inactivity lock replacing every
// route), so no sheet outlives its screen or shows vault data over the lock.
// Use: `SheetOpener { id: sheets }` then
// `sheets.open(editorComponent, { host: record }, result => { if (result) reload(); })`.
import QtQuick

Item {
    id: opener
    property var current: null

    visible: false

    function open(component, properties, onClosed) {
        const sheet = component.createObject(Window.window.contentItem, properties || {});
        if (!sheet) {
            console.warn("Could not open the sheet:", component.errorString());
            return null;
        }
        current = sheet;
        sheet.closed.connect(result => {
            if (opener.current === sheet)
                opener.current = null;
            if (onClosed)
                onClosed(result);
        });
        return sheet;
    }

    Component.onDestruction: {
        if (current)
            current.close(false);
    }
}

-- POST /sync/upload with a 1 MiB encrypted vault on every request.
wrk.method = "POST"
wrk.headers["Content-Type"] = "application/json"
wrk.headers["Authorization"] = "Bearer " .. os.getenv("VELNOR_BENCH_TOKEN")
wrk.body = '{"encryptedData":"' .. string.rep("QUJD", 256 * 1024) ..
           '","salt":"c2FsdHNhbHRzYWx0c2FsdA==","version":1}'

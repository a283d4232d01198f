-- POST /auth/login with the right password: one Argon2id verification plus a
-- new device session per request.
wrk.method = "POST"
wrk.headers["Content-Type"] = "application/json"
wrk.body = '{"email":"' .. os.getenv("VELNOR_BENCH_EMAIL") ..
           '","password":"Bench-Password-1","device_info":{"device_name":"wrk"}}'

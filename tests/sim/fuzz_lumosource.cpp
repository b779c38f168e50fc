// Any SQL source run into an empty database: the reader of the sample drive
// database either refuses it with a reason, or hands the simulator tables it
// can use as they are (addresses 0..N-1 with N 1..200, every factory value in
// its range, each alarm code once, each motor code once with positive finite
// data) and a header that lists them all.
#include "data/LumoSource.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

// Stops statements that would run for long (a recursive query, a huge blob).
int stopLongRuns(void *counter)
{
    return ++*static_cast<int *>(counter) > 2000;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 20000)
        return 0;
    sqlite3 *db = nullptr;
    if (sqlite3_open(":memory:", &db) != SQLITE_OK) {
        sqlite3_close(db);
        return 0;
    }
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, 100000);
    int steps = 0;
    sqlite3_progress_handler(db, 1000, stopLongRuns, &steps);
    const std::string sql(reinterpret_cast<const char *>(data), size);
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    steps = 0;

    std::string error;
    const auto tables = lumodb::readTables(db, error);
    if (!tables) {
        check(!error.empty());
    } else {
        check(!tables->models.empty());
        std::set<std::string> names;
        for (const lumodb::Model &m : tables->models) {
            check(names.insert(m.name).second);
            check(!m.parameters.empty() && m.parameters.size() <= 200);
            for (const lumodb::Parameter &p : m.parameters)
                check(p.min <= p.value && p.value <= p.max);
        }
        std::set<int> codes(tables->alarmCodes.begin(), tables->alarmCodes.end());
        check(codes.size() == tables->alarmCodes.size());
        std::set<int> motors;
        for (const lumodb::Motor &m : tables->motors) {
            check(m.code >= 0 && m.code <= 32767 && motors.insert(m.code).second);
            for (double v : {m.ratedTorque, m.rotorInertia, m.torqueConstant})
                check(std::isfinite(v) && v > 0);
        }
        const std::string header = lumodb::headerText(*tables);
        check(header.find("std::array<Motor, " + std::to_string(tables->motors.size()) + "> kMotors") !=
              std::string::npos);
        for (std::size_t i = 0; i < tables->models.size(); ++i)
            check(header.find("kModel" + std::to_string(i) + ", " +
                              std::to_string(tables->models[i].parameters.size()) + "},") !=
                  std::string::npos);
    }
    sqlite3_close(db);
    return 0;
}

// makelumodb SQL DB HEADER: runs the sample drive database's SQL source into
// a fresh SQLite file DB, checks its tables and writes the simulator's table
// of factory values and ranges to HEADER. Either file is replaced only whole;
// a fault in the source fails the build with its table, row and reason.
#include "data/LumoSource.h"

#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

int fail(const std::string &what)
{
    std::fprintf(stderr, "makelumodb: %s\n", what.c_str());
    return 1;
}

// Writes text beside path and renames it into place.
bool replaceFile(const std::string &path, const std::string &text)
{
    const std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << text;
        out.flush();
        if (!out)
            return false;
    }
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4)
        return fail("usage: makelumodb SQL DB HEADER");
    const std::string sqlPath = argv[1], dbPath = argv[2], headerPath = argv[3];
    std::ifstream in(sqlPath, std::ios::binary);
    if (!in)
        return fail("cannot read " + sqlPath);
    std::stringstream sql;
    sql << in.rdbuf();

    const std::string tmp = dbPath + ".tmp";
    std::remove(tmp.c_str());
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(tmp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        const std::string why = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        return fail("cannot create " + tmp + ": " + why);
    }
    char *message = nullptr;
    std::string error;
    std::optional<lumodb::Tables> tables;
    if (sqlite3_exec(db, sql.str().c_str(), nullptr, nullptr, &message) != SQLITE_OK)
        error = sqlPath + ": " + (message ? message : "error");
    else if (!(tables = lumodb::readTables(db, error)))
        error = sqlPath + ": " + error;
    sqlite3_free(message);
    if (sqlite3_close(db) != SQLITE_OK && error.empty())
        error = "cannot close " + tmp;
    if (!error.empty()) {
        std::remove(tmp.c_str());
        return fail(error);
    }
    if (!replaceFile(headerPath, lumodb::headerText(*tables)))
        return fail("cannot write " + headerPath);
    if (std::rename(tmp.c_str(), dbPath.c_str()) != 0)
        return fail("cannot replace " + dbPath);
    return 0;
}

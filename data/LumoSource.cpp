/*
 * Turns the tables of an open SQLite database into plain structs, and those structs into the text
 * of a C++ header. readTables takes the parameter tables first, then the alarms, then the motors,
 * and gives up at the first fault, so its caller gets either a full set or nothing plus a reason
 * in error. headerText checks nothing itself and relies on what the readers have let through.
 * Number texts share one digit reader with two callers: a strict one that refuses leftovers and a
 * lenient one, used for ranges, that ignores them.
 */
#include "data/LumoSource.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <set>

namespace lumodb {

namespace {

// Longest run of digits after blanks and a sign, by the program's decimal
// rule; the end of what was read in end.
std::int64_t leadingNumber(const std::string &text, std::size_t &end)
{
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    // One sign at most is taken: "--5" stops at the second sign and gives 0 with end at 1.
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::int64_t v = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        // Digits stop counting once v has reached 2^40, so v stays near 1.1e13 at most and cannot
        // overflow. The rest are still stepped over, so end lands behind the whole run, and such a
        // value is still far outside any 32-bit limit a caller compares it with.
        if (v < (std::int64_t(1) << 40))
            v = v * 10 + (text[i] - '0');
        ++i;
    }
    end = i;
    return negative ? -v : v;
}

// The lenient reading: whatever follows the digits is ignored and a text without digits gives 0,
// so "12abc" is 12.
std::int32_t decimal(const std::string &text)
{
    std::size_t end = 0;
    const std::int64_t v = leadingNumber(text, end);
    // For example 4294967295 becomes -1.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); // low 32 bits, as the program
}

// Sets null for a NULL column but never clears it, so one flag can gather the outcome of several
// columns; callers start each row with a fresh one.
std::string columnText(sqlite3_stmt *st, int column, bool &null)
{
    if (sqlite3_column_type(st, column) == SQLITE_NULL) {
        null = true;
        return {};
    }
    // The text must be fetched before its length is asked for, because fetching may convert the
    // value and the length has to be that of the converted text. The type test above comes first
    // for the same reason.
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(st, column));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(st, column))) : std::string();
}

// A table name cannot be bound as a statement parameter, so it is put into the SQL as an
// identifier with inner quotes doubled: a"b becomes "a""b".
std::string quoted(const std::string &name)
{
    std::string q = "\"";
    for (const char c : name)
        q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

// Appends the table's rows to model. After a fault the rows read so far stay in it, and readTables
// drops the whole model.
bool readModel(sqlite3 *db, const std::string &table, Model &model, std::string &error)
{
    // The column order here is what the indices 0 to 7 below refer to, and the sort by Address is
    // what lets the row count serve as the expected address.
    const std::string sql = "SELECT Address, PN, Name, Scope, DefaultValue, Units, Remark, "
                            "Attribute FROM " + quoted(table) + " ORDER BY Address";
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        error = table + ": " + sqlite3_errmsg(db);
        return false;
    }
    bool ok = true;
    int rc = SQLITE_ROW;
    while (ok && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        // The number of rows accepted so far is also the address this row must have. Addresses 0,
        // 1, 3 or 0, 1, 1 both fail at the third row, reported as address 2.
        const std::size_t row = model.parameters.size();
        auto fail = [&](const std::string &why) {
            error = table + ", address " + std::to_string(row) + ": " + why;
            ok = false;
        };
        if (sqlite3_column_type(st, 0) != SQLITE_INTEGER ||
            sqlite3_column_int64(st, 0) != static_cast<std::int64_t>(row)) {
            fail("addresses must run from 0 without gaps");
            break;
        }
        // Addresses 0 to 199 pass; the row with address 200 would be the 201st.
        if (row >= 200) {
            fail("more than 200 parameters");
            break;
        }
        bool null = false;
        std::string texts[6];
        // Column c lands in texts[c - 1], so texts[2] is Scope and texts[3] is DefaultValue. The
        // other four are read just so that a NULL in them is noticed.
        for (int c = 1; c <= 6; ++c)
            texts[c - 1] = columnText(st, c, null);
        if (null || sqlite3_column_type(st, 7) != SQLITE_INTEGER) {
            fail("a text field is NULL or Attribute is not a number");
            break;
        }
        Parameter p;
        // This cannot fail, but a range with min above max is caught by the check of the default
        // below, as no value fits it.
        scopeRange(texts[2], p.min, p.max);
        const auto value = strictNumber(texts[3], -32768, 32767);
        if (!value) {
            fail("DefaultValue \"" + texts[3] + "\" is not a 16-bit number");
            break;
        }
        if (*value < p.min || *value > p.max) {
            fail("DefaultValue " + texts[3] + " outside its Scope " + texts[2]);
            break;
        }
        p.value = static_cast<std::int16_t>(*value);
        model.parameters.push_back(p);
    }
    // The loop also ends when a step fails, and without this test a read error would pass as a
    // shorter table. After a break ok is already false and the reason set there is kept.
    if (ok && rc != SQLITE_DONE) {
        error = table + ": " + sqlite3_errmsg(db);
        ok = false;
    }
    if (ok && model.parameters.empty()) {
        error = table + ": no parameters";
        ok = false;
    }
    // Faults in the loop break instead of returning so that they come through here; a statement
    // left open would keep sqlite3_close from succeeding.
    sqlite3_finalize(st);
    return ok;
}

// Collects the alarm numbers in the order the query delivers them, refusing the table at the first
// bad code.
bool readAlarms(sqlite3 *db, std::vector<int> &codes, std::string &error)
{
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT Code, Name, Reason FROM AlarmTable", -1, &st, nullptr) !=
        SQLITE_OK) {
        error = std::string("AlarmTable: ") + sqlite3_errmsg(db);
        return false;
    }
    std::set<int> seen;
    bool ok = true;
    int rc = SQLITE_ROW;
    while (ok && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        bool null = false;
        const std::string code = columnText(st, 0, null);
        // The texts are dropped; the calls matter for the null flag, so a NULL Name or Reason
        // refuses the row.
        columnText(st, 1, null);
        columnText(st, 2, null);
        // The alarm window looks codes up as "AL-" and the signed number.
        const auto n = code.rfind("AL-", 0) == 0 && code.size() > 3 && code[3] != ' ' &&
                               code[3] != '+'
                           ? strictNumber(code.substr(3), -32768, 32767)
                           : std::nullopt;
        // Printing the number back must give the same text: "AL-07" reads as 7 but prints as
        // "AL-7" and is refused, while "AL--3" stands for -3 and passes. The insertion comes last,
        // so seen takes in well-formed codes only.
        if (null || !n || "AL-" + std::to_string(*n) != code || !seen.insert(*n).second) {
            error = "AlarmTable: code \"" + code + "\" is NULL, not AL-<number>, or twice";
            ok = false;
            break;
        }
        codes.push_back(*n);
    }
    if (ok && rc != SQLITE_DONE) {
        error = std::string("AlarmTable: ") + sqlite3_errmsg(db);
        ok = false;
    }
    sqlite3_finalize(st);
    return ok;
}

// MotorData(Code, RatedTorque, RotorInertia, TorqueConstant), optional:
// every value a positive finite number, no code twice.
bool readMotors(sqlite3 *db, std::vector<Motor> &motors, std::string &error)
{
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'MotorData'",
                           -1, &st, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db);
        return false;
    }
    // One row is enough to know that the table exists. The statement is finalized before st is
    // used again for the motors.
    const bool present = sqlite3_step(st) == SQLITE_ROW;
    sqlite3_finalize(st);
    // A missing table is no fault: motors stays empty and the header gets an array of size 0.
    if (!present)
        return true;
    if (sqlite3_prepare_v2(db,
                           "SELECT Code, RatedTorque, RotorInertia, TorqueConstant FROM MotorData "
                           "ORDER BY Code",
                           -1, &st, nullptr) != SQLITE_OK) {
        error = std::string("MotorData: ") + sqlite3_errmsg(db);
        return false;
    }
    bool ok = true;
    int rc = SQLITE_ROW;
    while (ok && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        // The stored type is checked because SQLite would convert a text to a number without
        // complaint, "abc" to 0. out is written even when the value is refused.
        auto number = [&](int column, double &out) {
            const int type = sqlite3_column_type(st, column);
            out = sqlite3_column_double(st, column);
            return (type == SQLITE_INTEGER || type == SQLITE_FLOAT) && std::isfinite(out) && out > 0;
        };
        Motor m;
        // The range is tested on the 64-bit value, before it is narrowed to int.
        const bool whole = sqlite3_column_type(st, 0) == SQLITE_INTEGER &&
                           sqlite3_column_int64(st, 0) >= 0 && sqlite3_column_int64(st, 0) <= 32767;
        m.code = whole ? int(sqlite3_column_int64(st, 0)) : -1;
        double inertiaKgCm2 = 0;
        // The query sorts by Code, so equal codes are neighbours and comparing with the last motor
        // finds every repeat.
        if (!whole || (!motors.empty() && motors.back().code == m.code) ||
            !number(1, m.ratedTorque) || !number(2, inertiaKgCm2) || !number(3, m.torqueConstant)) {
            error = "MotorData, code " + (whole ? std::to_string(m.code) : std::string("?")) +
                    ": a code 0..32767 once, and positive numbers for its torque, inertia and "
                    "torque constant";
            ok = false;
            break;
        }
        // 1 kg cm^2 is 1e-4 kg m^2, so 2.5 in the table becomes 0.00025.
        m.rotorInertia = inertiaKgCm2 * 1e-4;
        motors.push_back(m);
    }
    if (ok && rc != SQLITE_DONE) {
        error = std::string("MotorData: ") + sqlite3_errmsg(db);
        ok = false;
    }
    sqlite3_finalize(st);
    return ok;
}

// A double as a literal that reads back the same.
std::string exact(double v)
{
    // 17 significant digits are enough to tell any two doubles apart.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    std::string s = buf;
    // %g prints 3.0 as "3", which would be an integer literal; it becomes "3.0". Infinities cannot
    // arrive here, as readMotors refuses them.
    if (s.find_first_of(".e") == std::string::npos)
        s += ".0";
    return s;
}

// A range bound for the simulator, which compares signed 16-bit values
// only: anything beyond one step outside that domain acts the same, and the
// header then never holds a literal the compiler would read otherwise.
std::string bound(std::int32_t v)
{
    // A Scope of "0~65535" ends up as 0 and 32768, which still lies above every signed 16-bit
    // value.
    return std::to_string(v < -32769 ? -32769 : v > 32768 ? 32768 : v);
}

// A model name as a C string literal.
std::string literal(const std::string &s)
{
    std::string out = "\"";
    for (const unsigned char c : s) {
        if (std::isalnum(c) || c == '_' || c == '-') {
            out += static_cast<char>(c);
        } else {
            // An octal escape takes three digits at most, so with all three written a digit that
            // follows stays separate: a space and then 1 gives \0401.
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            out += buf;
        }
    }
    return out + "\"";
}

} // namespace

std::optional<std::int32_t> strictNumber(const std::string &text, std::int32_t lo, std::int32_t hi)
{
    std::size_t end = 0;
    const std::int64_t v = leadingNumber(text, end);
    // Blanks or a lone sign are read to their end with the value 0, so the end position alone
    // would let "" or "-" pass as a number.
    std::size_t digits = 0;
    for (const char c : text)
        digits += std::isdigit(static_cast<unsigned char>(c)) ? 1 : 0;
    // " 12" passes, "12 " does not, because end stops at the trailing blank.
    if (digits == 0 || end != text.size() || v < lo || v > hi)
        return std::nullopt;
    return static_cast<std::int32_t>(v);
}

void scopeRange(const std::string &scope, std::int32_t &min, std::int32_t &max)
{
    const auto tilde = scope.find('~');
    // "~100" counts as having no range, since nothing stands before the tilde.
    if (tilde == std::string::npos || tilde == 0) {
        min = 0;
        max = 0x7FFF;
        return;
    }
    // "-100~100" gives -100 and 100. An empty upper part, as in "5~", reads as 0.
    min = decimal(scope.substr(0, tilde));
    max = decimal(scope.substr(tilde + 1));
}

std::optional<Tables> readTables(sqlite3 *db, std::string &error)
{
    Tables tables;
    sqlite3_stmt *st = nullptr;
    // 15 is the length of "ParametersTable", and the same 15 cuts the model name out below.
    // Sorting by name keeps the models in a fixed order.
    if (sqlite3_prepare_v2(db,
                           "SELECT name FROM sqlite_master WHERE type = 'table' AND "
                           "substr(name, 1, 15) = 'ParametersTable' ORDER BY name",
                           -1, &st, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db);
        return std::nullopt;
    }
    // The names are gathered first, so this query is finalized before the tables themselves are
    // read.
    std::vector<std::string> names;
    while (sqlite3_step(st) == SQLITE_ROW) {
        bool null = false;
        names.push_back(columnText(st, 0, null));
    }
    sqlite3_finalize(st);
    if (names.empty()) {
        error = "no parameter tables";
        return std::nullopt;
    }
    for (const std::string &table : names) {
        Model model;
        model.name = table.substr(15);
        if (!readModel(db, table, model, error))
            return std::nullopt;
        tables.models.push_back(std::move(model));
    }
    if (!readAlarms(db, tables.alarmCodes, error))
        return std::nullopt;
    if (!readMotors(db, tables.motors, error))
        return std::nullopt;
    return tables;
}

std::string headerText(const Tables &tables)
{
    std::string h =
        "// Made by the build from data/LumoDB.sql, the sample drive database: the\n"
        "// factory values and ranges of each model's parameters and the motors' data.\n// Not to be edited.\n"
        "#pragma once\n\n#include <array>\n#include <cstdint>\n\nnamespace drivesim::lumodb {\n\n"
        "struct Parameter {\n    std::int32_t min, max;\n    std::int16_t value;\n};\n\n"
        "struct Model {\n    const char *name;\n    const Parameter *parameters; // by address\n"
        "    int count;\n};\n\n";
    // The index in the name kModel0, kModel1 and so on links each array to its kModels entry,
    // which is written afterwards because it points to the array.
    for (std::size_t m = 0; m < tables.models.size(); ++m) {
        h += "inline constexpr Parameter kModel" + std::to_string(m) + "[] = {\n";
        int a = 0;
        for (const Parameter &p : tables.models[m].parameters)
            h += "    {" + bound(p.min) + ", " + bound(p.max) + ", " +
                 std::to_string(p.value) + "}, // " + std::to_string(a++) + "\n";
        h += "};\n\n";
    }
    h += "inline constexpr Model kModels[] = {\n";
    for (std::size_t m = 0; m < tables.models.size(); ++m)
        h += "    {" + literal(tables.models[m].name) + ", kModel" + std::to_string(m) + ", " +
             std::to_string(tables.models[m].parameters.size()) + "},\n";
    h += "};\n\n// The codes of the alarm table.\ninline constexpr int kAlarmCodes[] = {";
    for (std::size_t i = 0; i < tables.alarmCodes.size(); ++i)
        h += (i ? ", " : "") + std::to_string(tables.alarmCodes[i]);
    h += "};\n\n// MotorData: the motors by type code (P0-01), torques in N m, inertia in kg m^2.\n"
         "struct Motor {\n    int code;\n    double ratedTorque, rotorInertia, torqueConstant;\n};\n\n"
         "inline constexpr std::array<Motor, " + std::to_string(tables.motors.size()) + "> kMotors{{\n";
    for (const Motor &m : tables.motors)
        h += "    {" + std::to_string(m.code) + ", " + exact(m.ratedTorque) + ", " + exact(m.rotorInertia) +
             ", " + exact(m.torqueConstant) + "},\n";
    h += "}};\n\n} // namespace drivesim::lumodb\n";
    return h;
}

} // namespace lumodb

#pragma once
// The drive database as the build reads it from its SQL source: each model's
// parameter table as the drive sees it (address, range, factory value) and
// the alarm codes, checked so that the database and the simulated drive
// built from it cannot disagree or hold a table the program cannot use.

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumodb {

struct Parameter {
    std::int32_t min = 0, max = 0; // Scope, as the program reads it
    std::int16_t value = 0;        // DefaultValue
};

struct Model {
    std::string name;                  // the table's name after "ParametersTable"
    std::vector<Parameter> parameters; // index = address, 0..N-1
};

// A motor the drive may drive, by its type code (parameter P0-01): the data
// the program and the simulator know of it from its name plate.
struct Motor {
    int code = 0;
    double ratedTorque = 0;    // N m
    double rotorInertia = 0;   // kg m^2 (the table holds kg cm^2)
    double torqueConstant = 0; // N m per A
};

struct Tables {
    std::vector<Model> models; // in the order of their names
    std::vector<int> alarmCodes; // the numbers of AlarmTable's codes, in its order
    std::vector<Motor> motors; // MotorData by code; none when the table is absent
};

// A whole decimal number, as the program reads one: blanks, one optional
// sign, digits, and here nothing after them. Empty when the text is not one
// or leaves [lo, hi].
std::optional<std::int32_t> strictNumber(const std::string &text, std::int32_t lo, std::int32_t hi);

// The range a Scope text gives, by the program's rule: min "~" max; without
// a "~" after the first character, 0..32767.
void scopeRange(const std::string &scope, std::int32_t &min, std::int32_t &max);

// Reads and checks the tables of an open database. On a fault: empty, with
// the table, row and reason in error.
std::optional<Tables> readTables(sqlite3 *db, std::string &error);

// The C++ header the simulator compiles in.
std::string headerText(const Tables &tables);

} // namespace lumodb

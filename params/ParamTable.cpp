/*
 * Fills the parameter slots from a model's table in the drive database and writes the
 * common-parameter bits back. LoadParamTable walks the records once, each going to the slot its
 * Address names, and returns the count together with messages on what went wrong.
 * AttributesWriteProblem tries whether the table can be written; SaveAttributes puts the ticks of
 * the listed rows into the slots and from there into the table. Each of the three opens its own
 * connection, and database errors thrown on the way are returned as text.
 */
#include "params/ParamTable.h"

#include "params/DriveDatabase.h"

#include "common/DecimalText.h"

#include <array>
#include <QCoreApplication>

namespace paramtable {

namespace {
// Only marked for translation here; the lookup happens at each use, since no translator can be
// expected to be installed while statics are set up.
const char *const kNoConnection = QT_TRANSLATE_NOOP("ParamTable", "数据连接库失败！");
const QString kNoRecordSet = QStringLiteral("Recordset State is closed");
const QString kConnectionError = QStringLiteral("Connection error:");
} // namespace

QString TableName(const QString &model) { return QStringLiteral("ParametersTable") + model; }

QString DuplicateAddressText(const QString &model, int address)
{
    return QCoreApplication::translate(
               "ParamTable", "参数表 %1 中地址 %2 有不止一条记录：每个地址只能有一条，参数表未读入。")
        .arg(TableName(model))
        .arg(address);
}

// "-300~300" gives -300 and 300. Without a tilde, or with nothing before it as in "~50", the range
// becomes 0..32767.
void ParseScope(QStringView scope, std::int32_t &min, std::int32_t &max)
{
    const qsizetype tilde = scope.indexOf(u'~');
    if (tilde <= 0) {
        min = 0;
        max = 0x7FFF;
        return;
    }
    min = DecimalToInt(scope.left(tilde));
    max = DecimalToInt(scope.mid(tilde + 1));
}

TableRead LoadParamTable(const QString &model, CParamSlots &paramSlots)
{
    TableRead read;
    CDbConnection db;
    if (!db.Open()) {
        read.messages << QCoreApplication::translate("ParamTable", kNoConnection);
        return read;
    }
    // The model comes from the settings file: quoted as a name, it can never
    // change the statement.
    const QString sql = QStringLiteral("Select * from  %1")
                            .arg(drivedb::QuoteIdentifier(TableName(model)));
    // Serves the error text only: the last address stored, still 0 when the failure comes before
    // the first. Records passed over do not move it.
    std::int16_t lastAddress = 0;
    int line = 0;     // zero-based number of the record being read
    int stored = 0;   // records that filled a slot
    int skipped = 0;  // records outside the slots
    int duplicate = -1; // the first address a second record names
    std::array<bool, kParamSlotCount> seen{};
    try {
        const auto result = db.ForEachRecord(sql, [&](const CDbRecord &r) {
            const std::int32_t address = DecimalToInt(r.Text("Address"));
            // Tested before seen is consulted, so two records of address 200 count as skipped
            // twice and are not reported as a duplicate.
            if (address < 0 || address >= kParamSlotCount || stored >= kParamSlotCount) {
                ++skipped;
                ++line;
                return true;
            }
            const int a = address;
            // One record per address: a second one would count a register
            // twice and let the count reach one beyond the table.
            if (seen[a]) {
                duplicate = a;
                return false;
            }
            seen[a] = true;
            paramSlots.m_strPN[a] = r.Text("PN");
            paramSlots.m_strName[a] = r.Text("Name");
            // The table holds no drive values; one left from an earlier load would otherwise stand
            // beside the new name.
            paramSlots.m_nValue[a] = 0;
            lastAddress = static_cast<std::int16_t>(address);
            ParseScope(r.Text("Scope"), paramSlots.m_nMin[a], paramSlots.m_nMax[a]);
            paramSlots.m_strDefault[a] = r.Text("DefaultValue");
            paramSlots.m_strUnit[a] = r.Text("Units");
            paramSlots.m_strRemark[a] = r.Text("Remark");
            paramSlots.m_nAttr[a] = r.Word("Attribute");
            ++stored;
            ++line;
            return true;
        });
        if (result == CDbConnection::NoRecordSet) {
            read.messages << kNoRecordSet;
            return read;
        }
        if (duplicate >= 0) {
            read.messages << DuplicateAddressText(model, duplicate);
            return read;
        }
    } catch (const CDbError &e) {
        read.messages << QStringLiteral("error address:%1,err line:%2").arg(lastAddress).arg(line)
                      << kConnectionError + e.description();
        return read;
    }
    // Set only here, after a complete read: the early returns above leave the count as it started,
    // though slots may already hold records read before the failure. With addresses 0, 1 and 200
    // the count is 2 and one record is reported as skipped.
    read.count = static_cast<std::uint16_t>(stored);
    if (skipped > 0)
        read.messages << QCoreApplication::translate(
                             "ParamTable",
                             "参数表 %1 中有 %2 条记录未读入：地址不在 0~199 之内，或已超过 200 条。")
                             .arg(TableName(model))
                             .arg(skipped);
    return read;
}

std::optional<QString> AttributesWriteProblem(const QString &model)
{
    CDbConnection db;
    if (!db.Open())
        return QCoreApplication::translate("ParamTable", kNoConnection);
    try {
        db.Execute(QStringLiteral("BEGIN"));
    } catch (const CDbError &e) {
        return kConnectionError + e.description();
    }
    // Kept rather than returned at once, so that the ROLLBACK runs after a refusal too and ends
    // the transaction begun above.
    std::optional<QString> problem;
    try {
        // SQLite takes the write lock for an UPDATE even when no row matches,
        // and refuses it on a file it opened read-only.
        db.Execute(QStringLiteral("Update %1 Set Attribute=Attribute where 0")
                       .arg(drivedb::QuoteIdentifier(TableName(model))));
    } catch (const CDbError &e) {
        problem = kConnectionError + e.description();
    }
    try {
        db.Execute(QStringLiteral("ROLLBACK"));
    } catch (const CDbError &) {
        // Nothing was changed; the connection closes with db.
    }
    return problem;
}

std::optional<QString> SaveAttributes(const QString &model, CParamSlots &paramSlots,
                                      const QList<ListedRow> &rows)
{
    CDbConnection db;
    if (!db.Open())
        return QCoreApplication::translate("ParamTable", kNoConnection);
    const QString table = drivedb::QuoteIdentifier(TableName(model));
    try {
        for (const ListedRow &row : rows) {
            // The cast makes a negative address large: -1 becomes 65535 and is passed over below,
            // never used as an index.
            const int a = static_cast<std::uint16_t>(DecimalToInt(row.addressText));
            if (a >= kParamSlotCount)
                continue; // the list only holds rows of slots
            // Only bit 0 changes and the other attribute bits are written back as they were
            // loaded: 6 becomes 7 when ticked, 7 becomes 6 when unticked.
            if (row.checked)
                paramSlots.m_nAttr[a] |= 1u;
            else
                paramSlots.m_nAttr[a] &= ~1u;
            db.Execute(QStringLiteral("Update %1 Set Attribute=%2 where Address=%3")
                           .arg(table).arg(paramSlots.m_nAttr[a]).arg(a));
        }
    } catch (const CDbError &e) {
        return kConnectionError + e.description();
    }
    return std::nullopt;
}

} // namespace paramtable

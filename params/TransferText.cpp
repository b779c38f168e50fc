/*
 * Puts together the texts that tell the user which registers were written or refused and why. The
 * small helpers feed the reports: parameterName labels an address, and outsideRange decides both
 * whether valueAndRange adds the limits and which values refusedBlock lists. The table is only
 * read, and long lists are cut with the full number given at the end.
 */
#include "params/TransferText.h"
#include <QCoreApplication>

namespace transfertext {

namespace {
constexpr int kNamesShown = 10;    // parameters named in a list before "等"
constexpr int kRefusalsShown = 20; // refused registers listed one by one
} // namespace

QString registerRange(int first, int last)
{
    return first == last ? QCoreApplication::translate("TransferText", "寄存器 %1").arg(first)
                         : QCoreApplication::translate("TransferText", "寄存器 %1~%2").arg(first).arg(last);
}

QString parameterName(const CParamSlots &table, int address)
{
    // The bounds test comes before the array access, so an address outside the slots is shown as
    // its bare number.
    const QString pn = address >= 0 && address < kParamSlotCount ? table.m_strPN[address].trimmed() : QString();
    return pn.isEmpty() ? QString::number(address) : QStringLiteral("%1(%2)").arg(address).arg(pn);
}

bool outsideRange(const CParamSlots &table, int address, std::int32_t value)
{
    if (address < 0 || address >= kParamSlotCount || table.m_strName[address].trimmed().isEmpty())
        return false;
    // The comparison uses the signed 16-bit reading, not the stored number. With a range of 0 to
    // 1000, a stored 65535 counts as -1 and is below the minimum; valueAndRange shows it as -1
    // too.
    const std::int16_t sent = static_cast<std::int16_t>(value);
    return sent < table.m_nMin[address] || sent > table.m_nMax[address];
}

QString valueAndRange(const CParamSlots &table, int address, std::int32_t value)
{
    const QString v = QString::number(static_cast<std::int16_t>(value));
    if (!outsideRange(table, address, value))
        return v;
    return QCoreApplication::translate("TransferText", "%1，超出范围 %2 ~ %3")
        .arg(v)
        .arg(table.m_nMin[address])
        .arg(table.m_nMax[address]);
}

QString nameList(const CParamSlots &table, const std::vector<int> &addresses)
{
    QStringList names;
    for (std::size_t i = 0; i < addresses.size() && i < std::size_t(kNamesShown); ++i)
        names << parameterName(table, addresses[i]);
    QString text = names.join(QCoreApplication::translate("TransferText", "、"));
    // The number is the total, not the remainder: 25 addresses give ten names and then 25.
    if (addresses.size() > std::size_t(kNamesShown))
        text += QCoreApplication::translate("TransferText", " 等，共 %1 个").arg(addresses.size());
    return text;
}

QStringList refusedBlock(const CParamSlots &table, int start, int count, const QString &cause)
{
    QStringList lines{registerRange(start, start + count - 1)
                      + QCoreApplication::translate("TransferText", " 被拒绝，整块未写入：") + cause};
    // The values come from the table as it is now, so the slots must still hold what the block
    // sent for this list to match the refusal.
    for (int a = start; a < start + count && a < kParamSlotCount; ++a)
        if (outsideRange(table, a, table.m_nValue[a]))
            lines << QCoreApplication::translate("TransferText", "  参数 %1 = %2")
                         .arg(parameterName(table, a), valueAndRange(table, a, table.m_nValue[a]));
    return lines;
}

QString downloadEachReport(const CParamSlots &table,
                           const std::optional<eachdownload::Failure> &failure,
                           const std::vector<eachdownload::Refusal> &refusals)
{
    QStringList lines;
    if (failure) {
        const auto &f = *failure;
        lines << QCoreApplication::translate("TransferText", "逐个下发在寄存器 %1 处中止：%2。")
                     .arg(f.reg)
                     .arg(f.cause);
        QString landed;
        // A stop at register 1 has nothing before it, and registerRange(1, 0) would read "1~0". A
        // stop at 5 with last 199 gives 1~4 as written and 5~199 as not written.
        if (f.reg > 1)
            landed += registerRange(1, f.reg - 1) + QCoreApplication::translate("TransferText", " 已写入，");
        lines << landed + registerRange(f.reg, f.last)
                     + QCoreApplication::translate("TransferText", " 未写入。");
    }
    if (!refusals.empty()) {
        // Only a download without a failure may say that the other registers were written.
        lines << (failure ? QCoreApplication::translate("TransferText", "驱动器拒绝了 %1 个寄存器：")
                          : QCoreApplication::translate(
                              "TransferText", "逐个下发完成，驱动器拒绝了 %1 个寄存器，其余已写入："))
                     .arg(refusals.size());
        for (std::size_t i = 0; i < refusals.size() && i < std::size_t(kRefusalsShown); ++i) {
            const auto &r = refusals[i];
            lines << QCoreApplication::translate("TransferText", "  寄存器 %1 = %2：%3")
                         .arg(parameterName(table, r.reg), valueAndRange(table, r.reg, r.value), r.cause);
        }
        if (refusals.size() > std::size_t(kRefusalsShown))
            lines << QCoreApplication::translate("TransferText", "  等，共 %1 个").arg(refusals.size());
    }
    // With neither a failure nor a refusal the result is an empty string.
    return lines.join(u'\n');
}

} // namespace transfertext

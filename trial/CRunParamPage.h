#pragma once
// The page "运行参数" of the trial run: the trial move (travel as revolutions
// plus pulses, speed, acceleration, ramp times), the position increment, the
// control mode and the forced enable. Its two check boxes act on the drive
// at once: motor enable, and the simulated-run set-up.

#include "trial/CTrialPage.h"
#include "common/TrialMove.h"

class QCheckBox;
class QComboBox;

class CRunParamPage : public CTrialPage {
    Q_OBJECT
public:
    explicit CRunParamPage(QWidget *parent);

    void ReadAll();
    void WriteAll();

    // Click on "电机使能" and on "模拟运行".
    void OnEnable();
    void OnSimulate();

    // The trial move as WriteAll writes it to the drive.
    tuning::TrialMove trialMove() const;
    // The speed field as the drive takes it (16 bits, rpm); nothing while
    // its value is unknown.
    std::optional<std::int16_t> speedSetting() const;

    std::optional<std::int32_t> ReadLong(std::uint16_t address);
    std::int16_t WriteLong(std::uint16_t address, std::int32_t value);

private:
    void OnInitDialog();
    // Selects the first entry whose number before the colon is value; with
    // no such entry the selection stays.
    static void selectNumbered(QComboBox *list, int value);
    // Writes the number of the selected entry to reg, if it has one.
    void writeSelected(QComboBox *list, std::uint16_t reg);
    // One register with the link's one retry; nothing when the read failed.
    std::optional<std::int16_t> readRegister(std::uint16_t reg);

    QLineEdit *m_edRevolutions = nullptr, *m_edPulses = nullptr, *m_edSpeed = nullptr,
              *m_edAcceleration = nullptr, *m_edAccelTime = nullptr, *m_edDecelTime = nullptr,
              *m_edIncrement = nullptr;
    QComboBox *m_cbControlMode = nullptr, *m_cbForceEnable = nullptr;
    QCheckBox *m_chkSimulate = nullptr, *m_chkEnable = nullptr;
};

#pragma once
// The page "参数设置" of the trial run: the eleven loop gains and filters of
// the drive, one 16-bit register each, read when the window opens and
// written at every start of a run. Beside each field, its unit as the drive
// database gives it for the connected model.

#include "trial/CTrialPage.h"

#include <array>

class QLabel;

class CGainPage : public CTrialPage {
    Q_OBJECT
public:
    explicit CGainPage(QWidget *parent);

    // Reads the eleven registers, and the units of the model from the drive
    // database (a database that cannot be read leaves the units blank: the
    // parameter window tells why).
    void ReadAll();
    void WriteAll();
    void ShowUnits();

    // Register of each row, in the order they are read and written.
    static const std::array<std::uint16_t, 11> &registers();

private:
    std::array<QLineEdit *, 11> m_edits{}; // in the order of registers()
    std::array<QLabel *, 11> m_units{};    // beside each edit
};

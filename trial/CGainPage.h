#pragma once
// The page "参数设置" of the trial run: the eleven loop gains and filters of
// the drive, one 16-bit register each, read when the window opens and
// written at every start of a run.

#include "trial/CTrialPage.h"

#include <array>

class CGainPage : public CTrialPage {
    Q_OBJECT
public:
    explicit CGainPage(QWidget *parent);

    void ReadAll();
    void WriteAll();

    // Register of each row, in the order they are read and written.
    static const std::array<std::uint16_t, 11> &registers();

private:
    std::array<QLineEdit *, 11> m_edits{}; // in the order of registers()
};

#pragma once
// The parameter window ("参数管理"): the parameter table of the current model
// from the drive database, the drive's values beside it, and the transfers
// between them: read all ("上传"), write all in blocks ("下发") or one by one
// in the background ("逐个下发"), store in the drive ("保存", which also
// writes the ticked common flags to the database), the two list filters, and
// the parameter file ("读取", "另存"). A value edited in the list is written
// to the drive at once and read back, so the list shows what the drive holds.
//
// After a file is read, the rows whose value differs from the drive's (as last
// read) are marked, with the drive's value as their tooltip. A value the drive
// then holds unmarks its row: read by "上传", taken by "下发" or "逐个下发"
// (which never writes register 0), or written and read back by an edit.
//
// The one-by-one download stops at the first write that fails and says at
// which register and why, and what was written before it.
//
// While the one-by-one download or the save poll runs, the buttons that use
// the link or change the values are disabled and in-place edits are not
// sent. Closing the window stops the download and waits for its worker.

#include "params/CDownloadEachWorker.h"
#include "params/DriveValues.h"
#include "params/ParamSlots.h"

#include "app/ui/CChildDialog.h"

#include <QMap>
#include <QTimer>

class CLinkport;
class CParamListCtrl;
class QGroupBox;
class QProgressBar;
class QPushButton;

class CParamDlg : public CChildDialog {
    Q_OBJECT
public:
    explicit CParamDlg(QWidget *view);
    ~CParamDlg() override;

    QSize sizeHint() const override;
    void stopWorkers() override;
    bool canRelease() const override;

    // Handlers of the buttons.
    void OnReadFile();
    void OnSaveFile();
    void OnUpload();
    void OnDownload();
    void OnDownloadEach();
    void OnSaveToDrive();
    void OnShowAll();
    void OnShowCommon();

    // Lists every named parameter of the addresses first..last (inclusive),
    // only the common ones when commonOnly is set.
    void FillList(int first, int last, bool commonOnly);

    const CParamSlots &paramSlots() const { return m_slots; }
    CParamSlots &paramSlots() { return m_slots; }
    CParamListCtrl *list() const { return m_list; }
    const CDriveValues &driveValues() const { return m_drive; }
    // The one-by-one download or the save poll is under way.
    bool isBusy() const;

protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void onCloseBox() override;

private:
    void createControls();
    void OnInitDialog();
    void OnParamEdited(std::uintptr_t p, std::int32_t v);
    void OnSize();
    void OnSavePollTick();
    void FinishSave(bool saved);
    void SaveAttributes();
    void UpdateLinkButtons();
    // The one-by-one download stopped at a register that failed.
    void ReportDownloadEachFailure(const CDownloadEachWorker::Failure &f);
    // The tooltip of a marked address, empty for any other.
    QString markTip(int address) const;
    // Puts the marks of the listed addresses on their rows.
    void ShowMarks();
    int paramCount() const;
    CLinkport *link() const;

    CParamListCtrl *m_list = nullptr;
    CParamSlots m_slots;
    CDriveValues m_drive;
    QMap<int, QPushButton *> m_buttons;
    QProgressBar *m_progress = nullptr;
    QGroupBox *m_group = nullptr;

    CDownloadEachWorker m_worker;
    bool m_bDownloading = false;

    // The save poll: attempts so far, and the register it polls.
    QTimer m_saveTimer;
    int m_nSaveAttempt = 0;
    int m_nSaveStatusReg = 200;
    bool m_bSaving = false;

    bool m_bShown = false;
};

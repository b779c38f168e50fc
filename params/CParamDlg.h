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
// Every exchange keeps the program's retry rule (linkport/LinkRetry.h). A
// value the window could not read (a block of the opening read that failed,
// an edit whose read-back failed) is unknown: shown as "?" with the reason,
// never saved to a file nor sent, until 上传 or a file gives it a value.
// Transfers go on past a block or register the drive refuses and past a
// block that could not be read, and say once at the end what did not land;
// a link that cannot get a write through ends the transfer there.
//
// 出厂比较 marks the rows whose drive value differs from the model's factory
// value (params/FactoryValues.h); 恢复出厂 writes it to the selected rows.
//
// While the one-by-one download or the save poll runs, the buttons that use
// the link or change the values are disabled and in-place edits are not
// sent. Closing the window stops the download and waits for its worker.

#include "params/CDownloadEachWorker.h"
#include "params/DriveValues.h"
#include "params/ParamSlots.h"
#include "params/SaveInDrive.h"
#include "params/SlotStates.h"

#include "ui/CChildDialog.h"

#include <QMap>
#include <optional>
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
    bool hasMaximizeBox() const override { return true; }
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
    // 出厂比较 on: every listed row whose drive value differs from its
    // factory value is marked, the factory value in its tooltip; values
    // unknown are named in a box, not compared. Off: those marks go.
    void OnFactoryCompare(bool on);
    // 恢复出厂: each selected row that differs gets its factory value, written
    // and read back as an edit; rows unknown, without a factory value or not
    // taken by the drive are named in one box.
    void OnFactoryReset();

    // Lists every named parameter of the addresses first..last (inclusive),
    // only the common ones when commonOnly is set.
    void FillList(int first, int last, bool commonOnly);

    const CParamSlots &paramSlots() const { return m_slots; }
    CParamSlots &paramSlots() { return m_slots; }
    CParamListCtrl *list() const { return m_list; }
    const CDriveValues &driveValues() const { return m_drive; }
    const CSlotStates &slotStates() const { return m_states; }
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
    // Writes v to address, reads it back and shows on row what the drive
    // holds (or "?" when the read-back fails).
    void WriteAndReadBack(int address, int row, std::int32_t v);
    // The factory mark's tip of an address, empty when it is not marked.
    QString factoryTip(int address) const;
    // The drive's value as last read, none while unknown.
    std::optional<std::int32_t> driveValueOf(int address) const;
    void OnSize();
    void OnSavePollTick();
    void FinishSave(bool saved);
    void SaveAttributes();
    void UpdateLinkButtons();
    // The one message of a one-by-one download that did not write
    // everything (none when it did).
    void ReportDownloadEach();
    // The value cell's text: the slot, or "?" while it is unknown.
    QString valueText(int address) const;
    // The tooltip of a marked address (unknown, outside its range, unlike
    // the drive's), empty for any other.
    QString markTip(int address) const;
    // Puts the values and marks of the listed addresses on their rows.
    void ShowMarks();
    // While a value of first..last is unknown: says which (what: the
    // refused operation, "下发"), and true.
    bool RefuseUnknown(int first, int last, const QString &what, const QString &caption);
    int paramCount() const;
    CLinkport *link() const;

    CParamListCtrl *m_list = nullptr;
    CParamSlots m_slots;
    CDriveValues m_drive;
    CSlotStates m_states;
    QMap<int, QPushButton *> m_buttons;
    QProgressBar *m_progress = nullptr;
    QGroupBox *m_group = nullptr;

    CDownloadEachWorker m_worker;
    bool m_bDownloading = false;

    // The save poll, one poll per tick of the timer.
    QTimer m_saveTimer;
    drivesave::SavePoll m_save;
    bool m_bSaving = false;

    bool m_bShown = false;
    bool m_bFactory = false; // 出厂比较 is on
};

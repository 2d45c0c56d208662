// The marker table "Маркеры": lists the time markers of the shared marker list, adds, edits, deletes
// and clears them. A modeless tool window owned by the main window, one instance; every change is
// stored in section "Marker" at once and redraws the oscillogram when it is open.
#pragma once

#include "views/toolWindow.h"

#include <QWidget>
#include <functional>

class QPushButton;
class QTableWidget;

class frmViewMarker : public QWidget, public ToolWindow<frmViewMarker> {
    Q_OBJECT
public:
    // Opens the table (owned by `owner`) or raises the open one. `refreshStatusBar` is
    // frmMain.RefreshStatusBar, which the date editor runs.
    static frmViewMarker *Show(QWidget *owner, std::function<void()> refreshStatusBar);
    ~frmViewMarker() override;

    void SetDataFlexGrid();
    void SaveMarker();
    // Greys the rows of the markers whose time lies outside the record in memory (markerInRecord):
    // they are not the record's markers, and the oscillogram does not draw them. The recompute step
    // runs it after every change of the record.
    void ShowRecordMarkers();
    // The tip of a marker's cells when its time lies outside the record.
    static QString outsideRecordTip();

    void Form_Load();
    void Form_Activate();
    void Form_Resize();
    void Form_Unload();
    void cmdAdd_Click();
    void cmdDelete_Click();
    void cmdClear_Click();
    void cmdClose_Click();
    // A double click on the current cell.
    void MSFlexGrid1_DblClick();

    // Grid rows as the table counts them: the header row, one per marker, the empty row.
    int Rows() const;
    // The current cell as the table counts it (row 0 the header).
    int currentGridRow() const;
    void setCurrentCell(int row, int column);
    QString cellText(int row, int column) const;

    QTableWidget *MSFlexGrid1 = nullptr;
    QPushButton *cmdAdd = nullptr;
    QPushButton *cmdDelete = nullptr;
    QPushButton *cmdClear = nullptr;
    QPushButton *cmdClose = nullptr;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    frmViewMarker(QWidget *owner, std::function<void()> refreshStatusBar);
    void setRow(int row);
    void showRecordRow(int row);
    void redrawSignal();
    void setButtons();
    // Each column as wide as its design and as its widest text.
    void fitColumns();

    std::function<void()> refreshStatusBar_;
    bool firstActivation_ = true;
    bool unloaded_ = false;
};

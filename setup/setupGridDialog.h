// The grid dialog that the probe-frequency and filter tables share: a grid with a caption row, a
// "Все" row and one row per listed channel, a check box that keeps the table when files are opened,
// the unit switch (harmonic numbers or hertz) and Clear, Apply, OK and Cancel. The grid has no
// in-cell editor: the key handlers change the current cell's text. Each table gives its traits, its
// stored values and what Apply does with them.
#pragma once

#include "setup/setupGrid.h"

#include <QWidget>

#include <vector>

class QCheckBox;
class QPushButton;
class QRadioButton;
class QTableWidget;

class SetupGridDialog : public QWidget {
    Q_OBJECT
public:
    ~SetupGridDialog() override;

    // ---- Public methods ----
    void OutData();       // channel cells from the stored table in the chosen unit
    void OutCaptionCol(); // captions of the entry columns for the chosen unit

    // ---- Event handlers ----
    void Form_Load();
    void Form_Unload();
    void optType_Click(int Index);
    void MSFlexGrid1_KeyPress(int KeyAscii);
    void MSFlexGrid1_KeyUp(int KeyCode, int Shift);
    void cmdClear_Click();
    void cmdApply_Click();
    void cmdOK_Click();
    void cmdCancel_Click();

    // The recompute step's reload: the window filled again from the state as its load does (the
    // current cell back on row 1, column 1, the "Все" row empty).
    void Reload();

    // ---- Controls ----
    QTableWidget *MSFlexGrid1 = nullptr;
    QCheckBox *chkSave = nullptr;
    std::vector<QRadioButton *> optType; // 0 harmonic numbers, 1 hertz
    QPushButton *cmdClear = nullptr;
    QPushButton *cmdApply = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;

    setupgrid::Unit unit() const;
    // The text of a cell (row 1 "Все", rows 2 and on the channels; columns 1 and on the entries).
    QString cellText(int row, int col) const;
    void setCellText(int row, int col, const QString &text);

protected:
    SetupGridDialog(const setupgrid::TableTraits &traits, QWidget *owner);

    // What the table keeps in the state and the settings.
    virtual float storedValue(int k, int ch) const = 0; // k from 1
    virtual bool savedAsCommon() const = 0;              // SaveProbe, SaveFilter
    virtual QString unitKey() const = 0;                 // "ProbeType", "FilterType"
    virtual bool &openFlag() const = 0;                  // SetupProbeShown, SetupFilterShown
    // Apply after the grid has been read and checked: writes the result and does the table's work;
    // false when it stopped before the table was applied.
    virtual bool applyResult(const setupgrid::ApplyResult &result) = 0;
    // Unload: the table lets go of its one instance, so the next Show opens it anew.
    virtual void forgetInstance() = 0;

    // The listed channels when the grid was filled.
    const std::vector<int> &rowChannels() const { return rowChannels_; }
    const setupgrid::TableTraits &traits() const { return traits_; }
    // Writes the grid as Apply leaves it shown.
    void showCells(const setupgrid::GridCells &cells);

    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fill();
    void layOut();
    setupgrid::GridCells readCells() const;
    bool apply();

    const setupgrid::TableTraits &traits_;
    std::vector<int> rowChannels_;
    bool unloaded_ = false;
};

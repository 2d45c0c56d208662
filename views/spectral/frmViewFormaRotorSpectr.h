// The spectrum of rotor shapes: a bar for each of harmonics 1..9 of one shape, all on the scale of
// the largest harmonic amplitude of any revolution, with amplitude and phase labels as an option.
// It has no scale bar. It exists once; the main window shows it as a child of its
// multiple-document area.
#pragma once

#include "views/mdiView.h"
#include "views/spectral/formaChartModel.h"
#include "views/spectral/formaFrame.h"

class frmViewFormaRotorSpectr : public FormaRotorFrame,
                                 public MdiView<frmViewFormaRotorSpectr, ViewWindow::FormaRotorSpectr> {
    Q_OBJECT

public:
    // Loads the window (Form_Load); it becomes the one instance.
    explicit frmViewFormaRotorSpectr(QWidget *parent = nullptr);
    ~frmViewFormaRotorSpectr() override;

    // ---- Public methods ----
    void BuildFormaSpectrForms();
    void Build() override { BuildFormaSpectrForms(); }

    // ---- Event handlers ----
    void Form_Load();
    void Form_Unload();
    void pctSpectrForms_OLEDragDrop(const QMimeData *data) { picture_OLEDragDrop(data); }
    void pctSpectrForms_MouseDown(Qt::MouseButton button, QPoint globalPos) { picture_MouseDown(button, globalPos); }

    // ---- Controls ----
    PictureBox *pctSpectrForms = nullptr;

    // The chart as the options stand, for the picture's size, and its drawing into any image the
    // caller has cleared.
    forma::SpectrFormsPlan plan() const;
    void drawInto(QImage &image, const forma::SpectrFormsPlan &plan) const;
    const forma::SpectrFormsPlan &lastPlan() const { return lastPlan_; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool loaded_ = false;
    forma::SpectrFormsPlan lastPlan_;
};

// The polar rotor-shape window: the shape of one revolution (or the average shape) as rings of a
// percentage scale with one axis per pole, tolerance rings, spokes, the outline coloured by
// tolerance and the first-harmonic marker. It exists once; the main window shows it as a child of
// its multiple-document area.
#pragma once

#include "views/mdiView.h"
#include "views/spectral/formaFrame.h"
#include "views/spectral/formaModel.h"

class frmViewFormaRotor : public FormaRotorFrame, public MdiView<frmViewFormaRotor, ViewWindow::FormaRotor> {
    Q_OBJECT

public:
    // Loads the window (Form_Load); it becomes the one instance.
    explicit frmViewFormaRotor(QWidget *parent = nullptr);
    ~frmViewFormaRotor() override;

    // ---- Public methods ----
    void BuildFormaRotor();
    void Build() override { BuildFormaRotor(); }

    // ---- Event handlers ----
    void Form_Load();
    void Form_Unload();
    void pctForma_OLEDragDrop(const QMimeData *data) { picture_OLEDragDrop(data); }
    void pctForma_MouseDown(Qt::MouseButton button, QPoint globalPos) { picture_MouseDown(button, globalPos); }

    // ---- Controls ----
    PictureBox *pctForma = nullptr;

    // The plot as the drawing options stand, for the picture's size, into any image that the
    // caller has cleared (the window's gradient or a copy's plain white).
    forma::PolarPlan plan() const;
    void drawInto(QImage &image, const forma::PolarPlan &plan) const;
    // The plan of the last drawing (tests).
    const forma::PolarPlan &lastPlan() const { return lastPlan_; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool loaded_ = false;
    forma::PolarPlan lastPlan_;
};

// The per-pole rotor-shape chart: each pole's deviation from the shape's mean as a bar from the zero
// line or a point of a polyline, against a symmetric percentage scale, with tolerance lines,
// tolerance colours, the poles' ranges over the revolutions and value labels as options. It
// exists once; the main window shows it as a child of its multiple-document area.
#pragma once

#include "views/mdiView.h"
#include "views/spectral/formaChartModel.h"
#include "views/spectral/formaFrame.h"

class frmViewFormaRotorDiagram : public FormaRotorFrame,
                                 public MdiView<frmViewFormaRotorDiagram, ViewWindow::FormaRotorDiagram> {
    Q_OBJECT

public:
    // Loads the window (Form_Load); it becomes the one instance.
    explicit frmViewFormaRotorDiagram(QWidget *parent = nullptr);
    ~frmViewFormaRotorDiagram() override;

    // ---- Public methods ----
    void BuildFormaRotorDiagram();
    void Build() override { BuildFormaRotorDiagram(); }

    // ---- Event handlers ----
    void Form_Load();
    void Form_Unload();
    void pctDiagrama_OLEDragDrop(const QMimeData *data) { picture_OLEDragDrop(data); }
    void pctDiagrama_MouseDown(Qt::MouseButton button, QPoint globalPos) { picture_MouseDown(button, globalPos); }

    // ---- Controls ----
    PictureBox *pctDiagrama = nullptr;

    // The chart as the options stand, for the picture's size, and its drawing into any image the
    // caller has cleared.
    forma::DiagramPlan plan() const;
    void drawInto(QImage &image, const forma::DiagramPlan &plan) const;
    const forma::DiagramPlan &lastPlan() const { return lastPlan_; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool loaded_ = false;
    forma::DiagramPlan lastPlan_;
};

/*
 * Plans the per-pole chart from modValue, the menu options and the scroll bars, then renders it
 * into the picture. As in a plan-then-paint pair, plan() changes nothing and
 * BuildFormaRotorDiagram clears the picture before drawInto fills it. The window's font is fixed
 * in the constructor, and both measuring and rendering read it from the picture.
 */
#include "views/spectral/frmViewFormaRotorDiagram.h"

#include "core/modValue.h"
#include "core/pictureBox.h"
#include "views/spectral/formaHost.h"
#include "views/spectral/formaRender.h"

#include <QCloseEvent>
#include <QScrollBar>

#include <cmath>

using namespace forma;

namespace {

const FrameTraits kSpec = {"frmViewFormaRotorDiagram", "ViewFormaRotorDiagram", "Диаграмма формы ротора", "pctDiagrama",
                         "mnuFormaRotorDiagrams", 0, true};

} // namespace

frmViewFormaRotorDiagram::frmViewFormaRotorDiagram(QWidget *parent) : FormaRotorFrame(kSpec, parent)
{
    pctDiagrama = picture;
    // Set before Form_Load, so whatever is planned from there on is measured in the font it is
    // drawn with.
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(8.25);
    pctDiagrama->setFont(font);
    becomeInstance();
    Form_Load();
}

frmViewFormaRotorDiagram::~frmViewFormaRotorDiagram()
{
    if (loaded_)
        Form_Unload();
}

void frmViewFormaRotorDiagram::Form_Load()
{
    modValue.FormaRotorDiagramShown = true;
    loaded_ = true;
    InitData();
}

void frmViewFormaRotorDiagram::Form_Unload()
{
    modValue.FormaRotorDiagramShown = false;
    loaded_ = false;
}

void frmViewFormaRotorDiagram::closeEvent(QCloseEvent *event)
{
    if (loaded_)
        Form_Unload();
    releaseInstance();
    QWidget::closeEvent(event);
}

DiagramPlan frmViewFormaRotorDiagram::plan() const
{
    DiagramOptions o;
    // Two different options are tested against 2 here: view type 2 turns the bars off, while view
    // 2 turns the extended form on. They combine freely.
    o.bars = formaOption("mnuDiagramaViewType") != 2;
    o.extended = formaOption("mnuDiagramaView") == 2;
    o.monotone = formaOption("mnuDiagramaViewColor") != 0;
    o.tolerance = formaOption("mnuDiagramaViewScale") != 0;
    o.values = formaOption("mnuDiagramaValue") != 0;
    const int W = static_cast<int>(std::nearbyint(pctDiagrama->ScaleWidth()));
    const int H = static_cast<int>(std::nearbyint(pctDiagrama->ScaleHeight()));
    return planFormaRotorDiagram(modValue, W, H, HScroll->value(), VScroll->value(), o, metricsOf(pctDiagrama->font()));
}

void frmViewFormaRotorDiagram::drawInto(QImage &image, const DiagramPlan &p) const
{
    renderDiagram(image, pctDiagrama->font(), p);
}

void frmViewFormaRotorDiagram::BuildFormaRotorDiagram()
{
    const DiagramPlan p = plan();
    // Leaving before Cls keeps the previous chart on screen, with lastPlan_ still describing it.
    if (!p.draw)
        return;
    lastPlan_ = p;
    pctDiagrama->setForeColor(colorOf(modValue.ColorGrid));
    pctDiagrama->Cls();
    drawInto(pctDiagrama->image(), p);
    pctDiagrama->update();
    ++drawings_;
}

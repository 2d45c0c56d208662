/*
 * Gathers the drawing options, picture size and scroll positions into a polar plan and paints that
 * plan into the picture. The constructor hands the frame its traits, registers the instance and
 * then runs Form_Load. plan() computes without painting and drawInto paints a given plan, so the
 * same drawing can go into another image; BuildFormaRotor joins the two for the window.
 */
#include "views/spectral/frmViewFormaRotor.h"

#include "core/modValue.h"
#include "core/pictureBox.h"
#include "views/spectral/formaHost.h"
#include "views/spectral/formaRender.h"

#include <QCloseEvent>
#include <QScrollBar>

#include <cmath>

using namespace forma;

namespace {

const FrameTraits kSpec = {"frmViewFormaRotor", "ViewFormaRotor", "Форма ротора", "pctForma", "mnuFormaRotorS", 2, true};

} // namespace

frmViewFormaRotor::frmViewFormaRotor(QWidget *parent) : FormaRotorFrame(kSpec, parent)
{
    pctForma = picture;
    becomeInstance();
    Form_Load();
}

frmViewFormaRotor::~frmViewFormaRotor()
{
    // A normal close has already unloaded the form; this clears the shown flag when the window is
    // destroyed without one.
    if (loaded_)
        Form_Unload();
}

void frmViewFormaRotor::Form_Load()
{
    InitData();
    modValue.FormaRotorViewShown = true;
    loaded_ = true;
}

void frmViewFormaRotor::Form_Unload()
{
    modValue.FormaRotorViewShown = false;
    loaded_ = false;
}

void frmViewFormaRotor::closeEvent(QCloseEvent *event)
{
    if (loaded_)
        Form_Unload();
    releaseInstance();
    QWidget::closeEvent(event);
}

PolarPlan frmViewFormaRotor::plan() const
{
    PolarOptions o;
    // Only option value 0 gives the stepped outline; the three switches below are on for anything
    // but 0.
    o.stepped = formaOption("mnuFormaView") == 0;
    o.monotone = formaOption("mnuFormaViewColor") != 0;
    o.tolerance = formaOption("mnuFormaViewScale") != 0;
    o.values = formaOption("mnuFormaValue") != 0;
    const MeasurementState &s = modValue;
    const Spokes spokes{s.SpicaN, s.SpicaP, s.SpicaD, s.SpicaV};
    const int W = static_cast<int>(std::nearbyint(pctForma->ScaleWidth()));
    const int H = static_cast<int>(std::nearbyint(pctForma->ScaleHeight()));
    return planFormaRotor(s, W, H, HScroll->value(), VScroll->value(), o, spokes, metricsOf(pctForma->font()));
}

void frmViewFormaRotor::drawInto(QImage &image, const PolarPlan &p) const { renderPolar(image, pctForma->font(), p); }

void frmViewFormaRotor::BuildFormaRotor()
{
    const PolarPlan p = plan();
    // A plan that is not to be drawn leaves the old picture, lastPlan_ and the drawing count
    // untouched.
    if (!p.draw)
        return;
    lastPlan_ = p;
    pctForma->setForeColor(colorOf(modValue.ColorGrid));
    pctForma->Cls();
    drawInto(pctForma->image(), p);
    pctForma->update();
    ++drawings_;
}

/*
 * Turns the harmonics of a rotor shape into a bar chart plan and paints it into the picture.
 * Form_Load and Form_Unload keep modValue.FormaRotorSpectrShown in step with the window, with
 * loaded_ making sure one load is undone once. BuildFormaSpectrForms takes a plan, remembers it
 * and renders it, and leaves everything as it was when the plan says not to draw.
 */
#include "views/spectral/frmViewFormaRotorSpectr.h"

#include "core/modValue.h"
#include "core/pictureBox.h"
#include "views/spectral/formaHost.h"
#include "views/spectral/formaRender.h"

#include <QCloseEvent>
#include <QScrollBar>

#include <cmath>

using namespace forma;

namespace {

const FrameTraits kSpec = {"frmViewFormaRotorSpectr", "ViewFormaRotorSpectr", "Спектр формы ротора", "pctSpectrForms",
                         "mnuFormaRotorSpectrs", 1, false};

} // namespace

frmViewFormaRotorSpectr::frmViewFormaRotorSpectr(QWidget *parent) : FormaRotorFrame(kSpec, parent)
{
    pctSpectrForms = picture;
    becomeInstance();
    Form_Load();
}

frmViewFormaRotorSpectr::~frmViewFormaRotorSpectr()
{
    if (loaded_)
        Form_Unload();
}

void frmViewFormaRotorSpectr::Form_Load()
{
    InitData();
    modValue.FormaRotorSpectrShown = true;
    loaded_ = true;
}

void frmViewFormaRotorSpectr::Form_Unload()
{
    modValue.FormaRotorSpectrShown = false;
    loaded_ = false;
}

void frmViewFormaRotorSpectr::closeEvent(QCloseEvent *event)
{
    // Clears loaded_ as well, so the destructor that follows the close does not unload a second
    // time.
    if (loaded_)
        Form_Unload();
    releaseInstance();
    QWidget::closeEvent(event);
}

SpectrFormsPlan frmViewFormaRotorSpectr::plan() const
{
    // nearbyint gives whole pixels; in the default rounding mode a half goes to the even
    // neighbour, so 300.5 becomes 300.
    const int W = static_cast<int>(std::nearbyint(pctSpectrForms->ScaleWidth()));
    const int H = static_cast<int>(std::nearbyint(pctSpectrForms->ScaleHeight()));
    // Only the horizontal scroll position enters this plan; VScroll has no effect on the chart.
    return planFormaSpectrForms(modValue, W, H, HScroll->value(), formaOption("mnuSpectrFormsValue") != 0,
                                metricsOf(pctSpectrForms->font()));
}

void frmViewFormaRotorSpectr::drawInto(QImage &image, const SpectrFormsPlan &p) const
{
    renderSpectrForms(image, pctSpectrForms->font(), p);
}

void frmViewFormaRotorSpectr::BuildFormaSpectrForms()
{
    const SpectrFormsPlan p = plan();
    if (!p.draw)
        return;
    lastPlan_ = p;
    pctSpectrForms->setForeColor(colorOf(modValue.ColorGrid));
    // Cls comes before drawInto, which expects an image already cleared.
    pctSpectrForms->Cls();
    drawInto(pctSpectrForms->image(), p);
    pctSpectrForms->update();
    ++drawings_;
}

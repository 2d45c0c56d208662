// The View menu's view windows: opening one or bringing the open one to the front, and the
// rotor-shape computation that the first rotor-shape view needs. The commands are methods of the
// main window (shell/viewWindows.cpp); what a test checks without a window is here.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

struct MeasurementState;
class QMdiArea;
class QWidget;

namespace viewwin {

// The per-pole table of the rotor shape: a line per shape 1..FormaRotorCount (the mean shape 0
// left out), in it FormaPolusPercent of poles 1..Polus, each value followed by a TAB, each line
// ended by CR LF. Bounded by the result arrays (99 shapes, 199 poles).
QString perPoleTable(const MeasurementState &s);

// The library's rotor-shape computation over the samples in memory, results into the state; its
// status (0 = computed).
int32_t FormaRotorAccount();
// Test seam: replaces the computation; an empty function puts the library's back.
void overrideRotorShape(std::function<int32_t()> compute);

// Gives the focus to an open window: the active child of the area when it is one of its children,
// else raised and activated as a window of its own.
void activate(QWidget *window, QMdiArea *area);

} // namespace viewwin

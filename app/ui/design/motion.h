#pragma once
// The common moves of the screens. Each puts the widget in its final state at once (shown, hidden, the
// new page current), so focus, clicks, keys and assistive technologies reach that state at once; only
// the drawing follows along a spring. With reduce motion on, or a widget that is not on screen, the
// drawing jumps to the end too. A widget that carries a graphics effect of its own (or sits in one) is
// never given another: it simply shows its final state.
//
//   crossFade(pageArea, [&] { pages->setCurrentWidget(review); });   // a page or phase change
//   crossFadeTo(pages, review);                                       // the same for a stack
//   slideIn(row);                       // shows it, drawn coming up from 8 points below, fading in
//   slideIn(row, {8, 0});               // ... from 8 points to the right
//   shrinkOut(row);                     // hides it; its picture shrinks to 0.96 and fades out
//   bannerIn(toast, Qt::BottomEdge);    // shows it, drawn coming in from its parent's bottom edge
//   bannerOut(toast, Qt::BottomEdge);   // hides it; its picture leaves by that edge, fading out

#include <QPointF>
#include <functional>

#include "app/ui/design/spring.h"

class QPixmap;
class QRect;
class QStackedWidget;
class QWidget;

namespace novra {

struct MotionPose;

// The name of the short-lived pictures the moves draw over a parent while something leaves it.
inline constexpr const char* kMotionSnapshotName = "motion.snapshot";

// Runs `change` (switching a page, replacing a phase's content) and cross-fades `area` from what it
// showed before to what it shows after: a picture of the old content fades out over the new one, which
// fades in. `change` runs at once in every case.
void crossFade(QWidget* area, const std::function<void()>& change,
               const Spring& spring = Spring::phaseChange());
// Whether `area` is in a cross-fade now (a picture of what it showed before still fading over it).
bool isCrossFading(const QWidget* area);
// Makes `page` the current page of `stack` with a cross-fade.
void crossFadeTo(QStackedWidget* stack, QWidget* page, const Spring& spring = Spring::phaseChange());

// Shows `widget` at its place and draws it moving in from `from` (8 points below by default) while
// fading in.
void slideIn(QWidget* widget, QPointF from = {0, 8}, const Spring& spring = Spring::listChange());
// Hides `widget`; a picture of it shrinks to 0.96 of its size about its centre while fading out. The
// widget may be deleted right after.
void shrinkOut(QWidget* widget, const Spring& spring = Spring::listChange());

// Shows `banner` and draws it coming in from `edge` of its parent while fading in.
void bannerIn(QWidget* banner, Qt::Edge edge = Qt::BottomEdge, const Spring& spring = Spring::listChange());
// Hides `banner`; a picture of it leaves by `edge` of its parent while fading out.
void bannerOut(QWidget* banner, Qt::Edge edge = Qt::BottomEdge, const Spring& spring = Spring::listChange());

// Draws `picture` at `place` over `parent` (in its coordinates) and moves it from rest towards `to`, for
// something already gone that has no widget of its own (a row of a painted list). Nothing when the
// parent is not on screen or motion is reduced.
void leaveAsPicture(QWidget* parent, const QPixmap& picture, const QRect& place, const MotionPose& to,
                    const Spring& spring = Spring::listChange());

}  // namespace novra

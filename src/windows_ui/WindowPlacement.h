#pragma once

#include <QPointF>

class QWidget;

// Placing a shelf window: at a screen point (ScreenSpace coordinates), or centred on the main screen.
// Both keep the window's size; with no screen at all the window stays where it is.
void positionWindow(QWidget* window, QPointF point);
void centerWindowOnMainScreen(QWidget* window);

/*
 * A thin constructor that hands the parent widget to kit::View.
 */
#include "app/DesignableView.h"

DesignableView::DesignableView(QWidget* parent) : kit::View(parent) {}

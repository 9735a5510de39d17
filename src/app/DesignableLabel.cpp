/*
 * A thin constructor that hands the parent widget to QLabel.
 */
#include "app/DesignableLabel.h"

DesignableLabel::DesignableLabel(QWidget* parent) : QLabel(parent) {}

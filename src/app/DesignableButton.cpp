/*
 * A thin constructor that hands the parent widget to kit::Button.
 */
#include "app/DesignableButton.h"

DesignableButton::DesignableButton(QWidget* parent) : kit::Button(parent) {}

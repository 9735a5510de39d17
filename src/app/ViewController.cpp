/*
 * A thin constructor that hands the parent widget to kit::ViewController.
 */
#include "app/ViewController.h"

ViewController::ViewController(QWidget* parent) : kit::ViewController(parent) {}

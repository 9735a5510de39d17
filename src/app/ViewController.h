#pragma once

#include "kit/ui/ViewController.h"

// The application's plain screen: a toolkit screen with nothing added. Every identifier of the
// storyboard has a screen class of its own; this one is made only in code.
class ViewController : public kit::ViewController {
    Q_OBJECT
public:
    explicit ViewController(QWidget* parent = nullptr);
};

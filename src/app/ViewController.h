#pragma once

#include "kit/ui/ViewController.h"

// The application's plain screen: nothing beyond the toolkit's loading. The storyboard gives it
// for identifiers whose screens are not built yet.
class ViewController : public kit::ViewController {
    Q_OBJECT
public:
    explicit ViewController(QWidget* parent = nullptr);
};

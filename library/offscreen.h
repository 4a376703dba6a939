#pragma once
// The application object a command needs to draw pictures with text (fonts come through it),
// without a display: Qt's offscreen platform unless another is asked for, and a private
// runtime folder where the session has none (Qt warns on the error stream otherwise).
#include <memory>

#include <QGuiApplication>

std::unique_ptr<QGuiApplication> OffscreenApplication(int& argc, char** argv);

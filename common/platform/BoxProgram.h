// The application object of a program whose only window is a message box
// (the fetcher), with the boxes installed as the active Ui for its life.
#pragma once

#include <memory>

class QCoreApplication;

namespace Platform {

class Ui;

class BoxProgram
{
public:
    BoxProgram(int &argc, char **argv);
    ~BoxProgram();

private:
    std::unique_ptr<QCoreApplication> m_app;
    std::unique_ptr<Ui> m_ui;
};

} // namespace Platform

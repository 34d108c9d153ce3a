// Qt's own message boxes. Without a display there is nobody to show a box
// to; the plain core application then suffices and message texts go to
// standard error.
#include "platform/BoxProgram.h"

#include "platform/DesktopUi.h"

#include <QApplication>

namespace Platform {

BoxProgram::BoxProgram(int &argc, char **argv)
{
    if (dialogsHeadless())
        m_app = std::make_unique<QCoreApplication>(argc, argv);
    else
        m_app = std::make_unique<QApplication>(argc, argv);
    m_ui = std::make_unique<DesktopUi>();
    setUi(m_ui.get());
}

BoxProgram::~BoxProgram() { setUi(nullptr); }

} // namespace Platform

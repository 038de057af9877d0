// WSJT-X beside the main window: its messages listened for, and its
// transmitted signal judged with the radio's (form1licence.cpp).
#include "form1.h"

#include "wsjtxlistener.h"

bool Form1::setWsjtx(const std::optional<WsjtxAddress> &address, QString *problem)
{
    delete m_wsjtx;
    m_wsjtx = nullptr;
    if (address) {
        auto *listener = new WsjtxListener({}, this);
        if (!listener->listen(*address, problem)) {
            delete listener;
            showPrivilegeVerdict();
            return false;
        }
        m_wsjtx = listener;
    }
    showPrivilegeVerdict();
    return true;
}

#pragma once
// Tastiq.exe: the on-screen keyboard program. Outside a Korean user interface (or on Windows 6.1)
// it hands over to Brenvo; a second start shows the running keyboard at the cursor; otherwise the
// hidden owner dialog runs with the keyboard window until it closes.

#include <lxw/app.h>

class CTastiqExeApp : public lxw::CLxApp {
public:
    using lxw::CLxApp::CLxApp;
    // The whole run of the program; always FALSE (the program ends after it).
    BOOL InitInstance() override;
};

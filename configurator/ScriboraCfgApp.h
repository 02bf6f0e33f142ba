#pragma once
// The configurator program: the settings dialog (one at a time), or one silent command given
// with "/run:": write the start-up entry, delete it, or write a default settings file.

#include "lxw/app.h"

class CScriboraCfgApp : public lxw::CLxApp {
public:
    using lxw::CLxApp::CLxApp;
    // The whole run of the configurator; always FALSE (the program ends after it).
    BOOL InitInstance() override;
    // The command "init": the settings file with the defaults of a new installation.
    void WriteDefaultSettings();

private:
    void RunDialog();
};

// A script client of the device control: creates it by ProgID, opens the device, sends it a text,
// asks for touch points and closes it, each step by name.
var device = new ActiveXObject("VtrnKv70.Kv70Device");
WScript.Echo("version " + device.GetVersion());
WScript.Echo("open " + device.Open());
WScript.Echo("is open " + device.IsOpen());
var result = device.SendCommand("hello from a script", false, 2000);
WScript.Echo("answered " + (result > 0));
WScript.Echo("touch " + device.ReportTouchPoint);
device.ReportTouchPoint = true;
WScript.Echo("touch " + device.ReportTouchPoint);
WScript.Echo("last error " + device.GetLastError());
device.Close(false);
WScript.Echo("is open " + device.IsOpen());

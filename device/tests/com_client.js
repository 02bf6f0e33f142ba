// A script client of the device library's COM server: creates report objects by ProgID and sets
// and reads their properties by name.
var point = new ActiveXObject("VtrnKv70.TouchPoint");
WScript.Echo("count " + point.Count);
point.Count = 3;
WScript.Echo("count " + point.Count);
WScript.Echo("x0 " + point.X(0));
WScript.Echo("flag7 " + point.Flag(7));

var gesture = new ActiveXObject("VtrnKv70.TouchGesture");
gesture.Message = "two fingers";
gesture.Zoom = 1.5;
gesture.Gesture = 0x12;
WScript.Echo("gesture " + gesture.Gesture + " " + gesture.Zoom + " " + gesture.Message);

var data = new ActiveXObject("VtrnKv70.Kv70DeviceData");
WScript.Echo("path [" + data.DevicePath + "]");
data.DevicePath = "\\\\?\\hid#vid_2200";
data.DeviceId = -5;
WScript.Echo("path [" + data.DevicePath + "] " + data.DeviceId);

var enumerator = new ActiveXObject("VtrnKv70.Kv70DevEnumerator");
WScript.Echo("enumerate " + enumerator.Enumerate(0x2200, 0x3100));
WScript.Echo("devices " + enumerator.GetDevCount());
WScript.Echo("path-1 [" + enumerator.GetDevPath(-1) + "]");

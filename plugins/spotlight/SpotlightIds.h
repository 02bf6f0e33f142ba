#pragma once
// Ids shared by the spotlight's code and its resource script.
#define IDM_SPOTLIGHT 3002
#define ID_SPOTLIGHT_EXIT 32773
#define ID_SPOTLIGHT_CIRCLE 32776
#define ID_SPOTLIGHT_RECTANGLE 32778

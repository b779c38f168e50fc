#pragma once
// The wave monitor scene of the README picture (see ScreenshotMain.cpp).

class CLinkport;
class QWidget;

// In the wave monitor window open in view: CH1..CH4 show motor position,
// speed, A-phase current and following error, polled every 100 ms, while
// the drive makes trial moves back and forth. False when no such window.
bool startWaveScene(QWidget *view, CLinkport *link, unsigned char device);

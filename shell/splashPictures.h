// The thirty pictures of the splash window, drawn for the program: hydro stations in the
// mountains at different times of day, with the caption that names each scene.
#pragma once

#include <QImage>
#include <QString>

inline constexpr int kSplashPictureCount = 30;
inline constexpr int kSplashPictureWidth = 500;
inline constexpr int kSplashPictureHeight = 300;

// Picture n (1..30; any other number draws picture 1), 500 x 300 pixels.
QImage splashPicture(int n);
// The caption shown under picture n; pictures of the same scene share it.
QString splashCaption(int n);

// The sound player "Проигрыватель": writes the current channel into a sound file at the chosen
// playback rate, draws the channel's envelope over the whole record, plays the file without
// blocking and moves a cursor across the envelope while the sound plays. While it is open every
// recompute step rebuilds its file and picture.
#pragma once

#include "reports/playerSound.h"
#include "views/toolWindow.h"

#include <QImage>
#include <QString>
#include <QWidget>
#include <cstdint>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

// The envelope picture with the play cursor drawn over it by inversion.
class PlayerPicture : public QWidget {
    Q_OBJECT
public:
    explicit PlayerPicture(QWidget *parent = nullptr);
    QImage image;      // the envelope, as built
    int cursor = -1;   // column of the cursor line, -1 none

protected:
    void paintEvent(QPaintEvent *event) override;
};

class frmPlayerSound : public QWidget, public ToolWindow<frmPlayerSound> {
    Q_OBJECT
public:
    // Opens the window (modeless, owned by `owner`) when it is not open; the open window.
    static frmPlayerSound *Show(QWidget *owner);
    ~frmPlayerSound() override;

    void Form_Load();
    void Form_Unload();
    void BuildWaveFile();
    void cmbFreqDescWave_Click();
    void cmdPlay_Click();
    void cmdClose_Click();
    void Timer1_Timer();

    PlayerPicture *pctSignal = nullptr;
    QLineEdit *txtInfo = nullptr;
    QComboBox *cmbFreqDescWave = nullptr;
    QLabel *lblFreq = nullptr;
    QPushButton *cmdPlay = nullptr;
    QPushButton *cmdClose = nullptr;
    QTimer *Timer1 = nullptr;

    // Read-outs for tests.
    const QString &wavePath() const { return WavePath; }
    int32_t sampleRate() const { return SampleRate; }
    bool waveBuilt() const { return WaveBuilt; }
    int builds() const { return builds_; }
    const playerSound::Cursor &cursor() const { return cursor_; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    explicit frmPlayerSound(QWidget *owner);

    QString WavePath;
    int32_t SampleRate = 48000;
    bool WaveBuilt = false;
    int Width = 0, Height = 0;
    double ScaleX = 0, ScaleY = 0;
    playerSound::Cursor cursor_;
    int builds_ = 0;
};

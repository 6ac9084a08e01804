/*
 * Shows an article's pictures one at a time, in any label or enlarged in a dialog, and takes new
 * ones from a file dialog. showNextPicture steps an index the caller keeps and reads each file
 * through readUserFile. The dialog keeps its own list and index, and each button click steps it
 * on. showPicturesBig starts the dialog one before the asked picture, so its first step lands on
 * that picture.
 */
#include "app/imagedialog.h"

#include "app/dialogs.h"
#include "app/livefile.h"
#include "app/paths.h"
#include "ui_imagedialog.h"

#include <QPixmap>

ImageDialog::ImageDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui_ImageDialog)
{
    ui->setupUi(this);
    connect(ui->pushButton, &QPushButton::clicked, this, &ImageDialog::showNextImage);
}

ImageDialog::~ImageDialog()
{
    delete ui;
}

void ImageDialog::showNextImage()
{
    showNextPicture(ui->labelImage, images, imageIndex, QSize(800, 600));
}

void showNextPicture(QLabel *label, const QStringList &images, int &index, QSize size)
{
    if (images.isEmpty()) {
        label->clear();
        return;
    }
    // The index wraps to the start. From -1 the first call shows picture 0. With 3 pictures and
    // index 2, it becomes 3 and then 0. An index left beyond a shorter list also restarts at 0.
    if (++index >= images.size())
        index = 0;
    // Read as the shop file reads it: the path is whatever was typed, and opening a pipe
    // would wait for its writer with the page.
    QPixmap picture;
    picture.loadFromData(readUserFile(images.at(index)));
    // A file that failed to load leaves picture null, which is set unscaled and so shows nothing.
    label->setPixmap(picture.isNull() ? picture
                                      : picture.scaled(size.isEmpty() ? label->size() : size,
                                          Qt::KeepAspectRatio, Qt::FastTransformation));
}

void showPicturesBig(const QStringList &images, int index)
{
    ImageDialog dialog;
    dialog.images = images;
    // showNextImage steps before it shows, so index 2 is stored as 1 and picture 2 appears first.
    dialog.imageIndex = index - 1;
    dialog.showNextImage();
    Dialogs::exec(dialog);
}

QStringList choosePictures(QWidget *parent)
{
    const QStringList files
        = Dialogs::getOpenFileNames(parent, QStringLiteral("Wähle Bilder des Artikels"),
            picturesFolder(), QStringLiteral("Bilder (*.png *.jpg *.jpeg *.bmp);; Alles (*.*)"));
    QStringList taken, refused;
    for (const QString &file : files)
        (file.contains(QLatin1Char(',')) ? refused : taken) << file;
    if (!refused.isEmpty())
        Dialogs::warning(parent, QStringLiteral("Warnung"),
            QStringLiteral("Bilder mit einem Komma im Dateinamen können nicht "
                           "übernommen werden:\n")
                + refused.join(QLatin1Char('\n')));
    return taken;
}

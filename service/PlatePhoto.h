#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// A camera still of a car's registration plate, drawn by the program, as JPEG bytes.
// `number` is a Russian plate such as "А123ВС77"; `seed` varies the car and the light.
QByteArray drawPlatePhoto(const QString& number, const QString& cameraName, const QDateTime& when, quint32 seed);

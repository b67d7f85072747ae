#pragma once

#include <QString>

// What the build says about the app, fixed when it is configured.
struct AppInformation
{
    QString version;
    QString updateFeedAddress; // an https address, or empty
    QString updatePublicKey;   // Base64 of an Ed25519 public key, or empty

    static AppInformation fromBuild();
};

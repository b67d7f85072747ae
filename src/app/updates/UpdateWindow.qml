import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

Pane {
    id: root

    required property QtObject updater

    width: 440
    padding: 18
    LayoutMirroring.enabled: root.updater.rightToLeft
    LayoutMirroring.childrenInherit: true

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 10

        Label {
            objectName: "message"
            Layout.fillWidth: true
            text: root.updater.message
            font.bold: true
            wrapMode: Text.Wrap
        }
        Label {
            objectName: "detail"
            Layout.fillWidth: true
            text: root.updater.detail
            wrapMode: Text.Wrap
        }
        // Plain rectangles: the styled progress bar's images outlive a closed window in Qt 6.4.
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 4
            radius: 2
            visible: root.updater.progressKnown
            color: root.palette.mid

            Rectangle {
                width: parent.width * root.updater.progress
                height: parent.height
                radius: parent.radius
                color: root.palette.highlight
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            Button {
                text: root.updater.releaseNotesText
                visible: root.updater.hasReleaseNotes
                onClicked: root.updater.openReleaseNotes()
            }
            Item {
                Layout.fillWidth: true
            }
            Button {
                text: root.updater.showDownloadText
                visible: root.updater.canShowDownload
                onClicked: root.updater.showDownload()
            }
            Button {
                objectName: "download"
                text: root.updater.downloadText
                visible: root.updater.canDownload
                highlighted: true
                onClicked: root.updater.download()
            }
            Button {
                text: root.updater.closeText
                onClicked: root.updater.dismiss()
            }
        }
    }
}

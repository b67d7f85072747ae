import QtQuick
import QtQuick.Layouts
import Brisvale.Panel

// The CalDAV accounts under the sync switch: one row per account with its remove button, a row
// for each list the server deleted with a button that makes it again, and the form that adds one.
ColumnLayout {
    id: section

    required property Theme theme
    required property AccountsSectionModel accounts

    spacing: 8
    visible: accounts.available

    Text {
        text: section.accounts.title
        color: section.theme.primary
        font.pixelSize: 12
        font.weight: Font.Medium
    }
    Repeater {
        model: section.accounts.names
        RowLayout {
            required property int index
            required property string modelData
            Layout.fillWidth: true
            Text {
                Layout.fillWidth: true
                text: modelData
                color: section.theme.primary
                font.pixelSize: 12
                elide: Text.ElideMiddle
            }
            Text {
                visible: text.length > 0
                text: section.accounts.states[index] ?? ""
                color: section.theme.secondary
                font.pixelSize: 11
            }
            GlassButton {
                objectName: "removeAccountButton"
                theme: section.theme
                radius: 8
                implicitWidth: 26
                implicitHeight: 24
                symbol: "trash"
                tooltip: section.accounts.removeLabel + " " + modelData
                onClicked: section.accounts.remove(index)
            }
        }
    }
    Repeater {
        model: section.accounts.goneLists
        RowLayout {
            required property int index
            required property string modelData
            Layout.fillWidth: true
            Text {
                Layout.fillWidth: true
                text: modelData
                color: section.theme.secondary
                font.pixelSize: 11
                wrapMode: Text.Wrap
            }
            GlassButton {
                objectName: "recreateListButton"
                theme: section.theme
                radius: 8
                implicitWidth: implicitContentWidth + 24
                implicitHeight: 28
                text: section.accounts.recreateLabel
                enabled: !section.accounts.recreating
                onClicked: section.accounts.recreate(index)
            }
        }
    }
    Text {
        objectName: "listsProblem"
        visible: text.length > 0
        Layout.fillWidth: true
        text: section.accounts.listsProblem
        color: section.theme.secondary
        font.pixelSize: 11
        wrapMode: Text.Wrap
    }
    GlassButton {
        objectName: "addAccountButton"
        visible: !section.accounts.formOpen
        theme: section.theme
        radius: 8
        implicitWidth: implicitContentWidth + 24
        implicitHeight: 28
        symbol: "plus.circle"
        text: section.accounts.addLabel
        onClicked: section.accounts.openForm()
    }
    ColumnLayout {
        visible: section.accounts.formOpen
        Layout.fillWidth: true
        spacing: 6
        GlassTextField {
            id: serverField
            objectName: "accountServerField"
            Layout.fillWidth: true
            theme: section.theme
            placeholderText: section.accounts.serverLabel
        }
        GlassTextField {
            id: userField
            objectName: "accountUserField"
            Layout.fillWidth: true
            theme: section.theme
            placeholderText: section.accounts.userLabel
        }
        GlassTextField {
            id: passwordField
            objectName: "accountPasswordField"
            Layout.fillWidth: true
            theme: section.theme
            placeholderText: section.accounts.passwordLabel
            echoMode: TextInput.Password
            onAccepted: section.accounts.add(serverField.text, userField.text, passwordField.text)
        }
        Text {
            objectName: "accountProblem"
            visible: text.length > 0
            Layout.fillWidth: true
            text: section.accounts.problem
            color: section.theme.secondary
            font.pixelSize: 11
            wrapMode: Text.Wrap
        }
        GlassButton {
            objectName: "signInThereButton"
            visible: section.accounts.redirect.length > 0
            theme: section.theme
            radius: 8
            implicitWidth: implicitContentWidth + 24
            implicitHeight: 28
            text: section.accounts.redirectLabel
            enabled: !section.accounts.busy
            onClicked: section.accounts.signInThere(userField.text, passwordField.text)
        }
        Text {
            objectName: "accountProgress"
            visible: text.length > 0
            Layout.fillWidth: true
            text: section.accounts.progress
            color: section.theme.secondary
            font.pixelSize: 11
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        RowLayout {
            Layout.fillWidth: true
            Item { Layout.fillWidth: true }
            GlassButton {
                objectName: "cancelAccountButton"
                theme: section.theme
                radius: 8
                implicitWidth: implicitContentWidth + 24
                implicitHeight: 28
                text: section.accounts.cancelLabel
                onClicked: section.accounts.cancel()
            }
            GlassButton {
                objectName: "confirmAccountButton"
                theme: section.theme
                radius: 8
                implicitWidth: implicitContentWidth + 24
                implicitHeight: 28
                text: section.accounts.confirmLabel
                enabled: !section.accounts.busy && section.accounts.canAdd(serverField.text, userField.text, passwordField.text)
                onClicked: section.accounts.add(serverField.text, userField.text, passwordField.text)
            }
        }
    }
    Connections {
        target: section.accounts
        // The password leaves the form as soon as the account is added.
        function onFormChanged() {
            if (!section.accounts.formOpen)
                passwordField.text = ""
        }
    }
}

#include "file_failures.h"

#include "file_names.h"

namespace norvique {

namespace {

std::string reason_text(FileReason reason, long long system_error) {
    switch (reason) {
    case FileReason::is_folder:
        return "dossier";
    case FileReason::dangling_link:
        return "lien symbolique vers un fichier absent";
    case FileReason::refused:
        return "accès refusé";
    case FileReason::absent:
        return "fichier absent";
    case FileReason::bad_path:
        return "chemin invalide";
    case FileReason::disk_full:
        return "disque plein";
    case FileReason::quota:
        return "quota dépassé";
    case FileReason::read_only_medium:
        return "support en lecture seule";
    case FileReason::io_error:
        return "erreur d'entrée-sortie";
    case FileReason::name_too_long:
        return "nom trop long";
    case FileReason::too_many_links:
        return "trop de liens symboliques";
    case FileReason::too_many_open:
        return "trop de fichiers ouverts";
    case FileReason::too_large:
        return "fichier trop grand";
    case FileReason::out_of_memory:
        return "mémoire insuffisante";
    case FileReason::busy:
        return "fichier occupé";
    case FileReason::locked:
        return "fichier verrouillé par un autre programme, réessayez";
    case FileReason::not_regular:
        return "ce n'est pas un fichier ordinaire";
    case FileReason::exists:
        return "le nom est déjà pris";
    case FileReason::other:
        break;
    }
    return "erreur système " + std::to_string(system_error);
}

} // namespace

bool is_transient(FileReason reason) {
    switch (reason) {
    case FileReason::disk_full:
    case FileReason::quota:
    case FileReason::io_error:
    case FileReason::too_many_open:
    case FileReason::out_of_memory:
    case FileReason::busy:
    case FileReason::locked:
    case FileReason::other:
        return true;
    case FileReason::is_folder:
    case FileReason::dangling_link:
    case FileReason::refused:
    case FileReason::absent:
    case FileReason::bad_path:
    case FileReason::read_only_medium:
    case FileReason::name_too_long:
    case FileReason::too_many_links:
    case FileReason::too_large:
    case FileReason::not_regular:
    case FileReason::exists:
        return false;
    }
    return false;
}

std::string file_failure(const std::filesystem::path& path, std::string_view action,
                         FileReason reason, long long system_error) {
    if (reason == FileReason::is_folder) {
        return shown_file_name(path) + " est un dossier";
    }
    return file_message(path, std::string(action) + " impossible (" +
                                  reason_text(reason, system_error) + ")");
}

FileFailure failed_file_operation(const std::filesystem::path& path, std::string_view action,
                                  FileReason reason, long long system_error) {
    return {file_failure(path, action, reason, system_error), is_transient(reason)};
}

} // namespace norvique

/*
 * Turns host errno values into Windows error codes, and those codes into Russian message texts and
 * Status objects. A failed host call enters through StatusFromErrno, which maps the errno first
 * and builds the Status from the result, so errno values that share a code cannot be told apart
 * afterwards. The table and the two switches are kept separately: a new code needs a table row for
 * its text, a case in StatusFromSystemError unless a plain IOError suits it, and an errno case if
 * the host can produce it.
 */
#include "platform/posix/system_messages.h"

#include <cerrno>

namespace kv {
namespace {

struct MessageRow {
  int code;
  const char* text;
};

// What a Russian Windows prints for the codes this stand-in produces.
constexpr MessageRow kMessages[] = {
    {0, "Операция успешно завершена."},
    {win_error::kFileNotFound, "Не удается найти указанный файл."},
    {win_error::kPathNotFound, "Системе не удается найти указанный путь."},
    {win_error::kAccessDenied, "Отказано в доступе."},
    {win_error::kInvalidHandle, "Неверный дескриптор."},
    {win_error::kNotEnoughMemory, "Недостаточно памяти для обработки команды."},
    {win_error::kInvalidData, "Недопустимые данные."},
    {win_error::kWriteFault, "Устройство не может выполнить запись."},
    {win_error::kReadFault, "Устройство не может выполнить чтение."},
    {win_error::kSharingViolation,
     "Процесс не может получить доступ к файлу, так как этот файл занят другим процессом."},
    {win_error::kHandleEof, "Достигнут конец файла."},
    {win_error::kNotSupported, "Запрос не поддерживается."},
    {win_error::kBadNetPath, "Не найден сетевой путь."},
    {win_error::kBadNetName, "Не найдено сетевое имя."},
    {win_error::kFileExists, "Файл существует."},
    {win_error::kInvalidParameter, "Параметр задан неверно."},
    {win_error::kInvalidName, "Синтаксическая ошибка в имени файла, имени папки или метке тома."},
    {win_error::kDirNotEmpty, "Папка не пуста."},
    {win_error::kBadPathname, "Указан недопустимый путь."},
    {win_error::kAlreadyExists, "Невозможно создать файл, так как он уже существует."},
    {win_error::kMoreData, "Имеются дополнительные данные."},
    {win_error::kNoMoreItems, "Больше данных нет."},
    {win_error::kDirectory, "Неверно задано имя папки."},
    {win_error::kResourceTypeNotFound, "Указанный тип ресурса не найден в файле образа."},
};

}  // namespace

// The first matching row wins, so a second row for the same code further down would never be read.
std::string SystemMessage(int system_error) {
  for (const MessageRow& row : kMessages) {
    if (row.code == system_error) return row.text;
  }
  return "Неизвестная ошибка (" + std::to_string(system_error) + ").";
}

Status StatusFromSystemError(int system_error) {
  std::string text = SystemMessage(system_error);
  switch (system_error) {
    case 0:
      return Status::OK();
    case win_error::kFileNotFound:
    case win_error::kPathNotFound:
    case win_error::kBadNetPath:
    case win_error::kBadNetName:
    case win_error::kResourceTypeNotFound:
      // Several codes share this kind; passing the code along keeps a missing folder distinct from
      // a missing file.
      return Status::NotFound(std::move(text), system_error);
    case win_error::kAccessDenied:
      return Status::AccessDenied(std::move(text));
    case win_error::kSharingViolation:
      return Status::SharingViolation(std::move(text));
    case win_error::kAlreadyExists:
      return Status::AlreadyExists(std::move(text));
    case win_error::kFileExists:
      // CopyFile with COPY_FILE_FAIL_IF_EXISTS says 80, and callers report
      // that code.
      return Status::AlreadyExists(std::move(text), system_error);
    default:
      break;
  }
  // Codes without a case of their own, such as kDirNotEmpty, become an IOError that still carries
  // the number.
  return Status::IOError(std::move(text), system_error);
}

int SystemErrorFromErrno(int err) {
  switch (err) {
    case 0:
      return 0;
    case ENOENT:
      // ENOENT does not tell a missing file from a missing folder above it, so kPathNotFound comes
      // only from ENOTDIR.
      return win_error::kFileNotFound;
    case ENOTDIR:
      return win_error::kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      // EISDIR belongs here because Windows denies access when a folder is opened as a file.
      return win_error::kAccessDenied;
    case EEXIST:
      return win_error::kAlreadyExists;
    case ENOTEMPTY:
      return win_error::kDirNotEmpty;
    case ENAMETOOLONG:
      return win_error::kInvalidName;
    case ENOMEM:
      return win_error::kNotEnoughMemory;
    case EBUSY:
    case ETXTBSY:
      return win_error::kSharingViolation;
    case EINVAL:
      return win_error::kInvalidParameter;
    case EIO:
      return win_error::kWriteFault;
    default:
      // Whatever is not listed, ENOSPC for instance, ends here, even when the host call was a
      // read.
      return win_error::kWriteFault;
  }
}

Status StatusFromErrno(int err) { return StatusFromSystemError(SystemErrorFromErrno(err)); }

}  // namespace kv

// Civil-date arithmetic on day keys "yyyy-MM-dd" (proleptic Gregorian, no
// time zone: the caller's "today" already is a local day) and "HH:mm" times.

const DAY_KEY = /^(\d{4})-(\d{2})-(\d{2})$/;
const TIME = /^(\d{2}):(\d{2})$/;

export function isLeapYear(year) {
  return (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0;
}

export function daysInMonth(year, month) {
  if (month === 2) return isLeapYear(year) ? 29 : 28;
  return [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31][month - 1];
}

// { year, month, day } of a strict, real day key; null otherwise.
export function parseDayKey(text) {
  if (typeof text !== "string") return null;
  const match = DAY_KEY.exec(text);
  if (!match) return null;
  const year = Number(match[1]);
  const month = Number(match[2]);
  const day = Number(match[3]);
  if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return null;
  return { year, month, day };
}

export function isDayKey(text) {
  return parseDayKey(text) !== null;
}

function pad(value, width) {
  return String(value).padStart(width, "0");
}

// Null when the year leaves the four digits a day key has.
export function formatDayKey(year, month, day) {
  if (year < 0 || year > 9999) return null;
  return `${pad(year, 4)}-${pad(month, 2)}-${pad(day, 2)}`;
}

// Days since 1970-01-01.
export function daysFromCivil(year, month, day) {
  const y = month <= 2 ? year - 1 : year;
  const era = Math.floor(y / 400);
  const yoe = y - era * 400;
  const mp = (month + 9) % 12;
  const doy = Math.floor((153 * mp + 2) / 5) + day - 1;
  const doe = yoe * 365 + Math.floor(yoe / 4) - Math.floor(yoe / 100) + doy;
  return era * 146097 + doe - 719468;
}

export function civilFromDays(days) {
  const z = days + 719468;
  const era = Math.floor(z / 146097);
  const doe = z - era * 146097;
  const yoe = Math.floor((doe - Math.floor(doe / 1460) + Math.floor(doe / 36524) - Math.floor(doe / 146096)) / 365);
  const doy = doe - (365 * yoe + Math.floor(yoe / 4) - Math.floor(yoe / 100));
  const mp = Math.floor((5 * doy + 2) / 153);
  const day = doy - Math.floor((153 * mp + 2) / 5) + 1;
  const month = mp < 10 ? mp + 3 : mp - 9;
  const year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  return { year, month, day };
}

export function dayNumber(key) {
  const date = parseDayKey(key);
  return date ? daysFromCivil(date.year, date.month, date.day) : null;
}

export function dayKeyFromNumber(days) {
  const { year, month, day } = civilFromDays(days);
  return formatDayKey(year, month, day);
}

export function addDays(key, count) {
  const days = dayNumber(key);
  return days === null ? null : dayKeyFromNumber(days + count);
}

// 0 = Monday ... 6 = Sunday.
export function weekdayIndex(key) {
  const days = dayNumber(key);
  if (days === null) return null;
  // 1970-01-01 was a Thursday.
  return (((days + 3) % 7) + 7) % 7;
}

// Minutes since midnight of a strict "HH:mm"; null otherwise.
export function parseTime(text) {
  const match = TIME.exec(text);
  if (!match) return null;
  const hours = Number(match[1]);
  const minutes = Number(match[2]);
  if (hours > 23 || minutes > 59) return null;
  return hours * 60 + minutes;
}

export function formatTime(minutes) {
  return `${pad(Math.floor(minutes / 60), 2)}:${pad(minutes % 60, 2)}`;
}

export function dateTime(key, minutes) {
  return `${key}T${formatTime(minutes)}:00`;
}

const DATE_TIME = /^(\d{4}-\d{2}-\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:\.\d+)?)?)?$/;

// Reads "yyyy-MM-dd", "yyyy-MM-ddTHH:mm" or "yyyy-MM-ddTHH:mm:ss" (a space
// may stand for the "T"; a fraction of a second is allowed and dropped) into
// { key, minutes } where minutes is null for a day alone. Seconds are
// dropped: documents carry minutes only.
export function parseDateOrDateTime(text) {
  if (typeof text !== "string") return null;
  const match = DATE_TIME.exec(text);
  if (!match || !isDayKey(match[1])) return null;
  if (match[2] === undefined) return { key: match[1], minutes: null };
  const hours = Number(match[2]);
  const minutes = Number(match[3]);
  const seconds = match[4] === undefined ? 0 : Number(match[4]);
  if (hours > 23 || minutes > 59 || seconds > 59) return null;
  return { key: match[1], minutes: hours * 60 + minutes };
}

// What the signed-in user may see. These only show or hide controls; the server enforces every action.
import type { User } from '../net/records';

type MaybeUser = User | null | undefined;

export function hasPermission(user: MaybeUser, name: string): boolean {
  if (!user) return false;
  if (user.isAdmin === true) return true;
  const list = Array.isArray(user.permissions) ? user.permissions : [];
  return list.some((entry) => {
    const value = typeof entry === 'string' ? entry : entry && typeof entry === 'object' ? entry.name : undefined;
    return value === name || value === '*';
  });
}

/** `effectiveLevel` as sent; a missing one counts as 0 here. */
function effectiveLevel(user: User): number {
  const level = Number(user.effectiveLevel);
  return Number.isFinite(level) ? level : 0;
}

export const isDeveloper = (user: MaybeUser): boolean => user?.isDev === true;

export const isModerator = (user: MaybeUser): boolean => !!user && (user.isAdmin === true || effectiveLevel(user) >= 50);

export const canViewAllMembers = (user: MaybeUser): boolean =>
  !!user && (user.isAdmin === true || effectiveLevel(user) >= 25 || hasPermission(user, 'view_all_members'));

export const isStaff = (user: MaybeUser): boolean => !!user && (user.isAdmin === true || user.isDev === true);

export function canViewReports(user: MaybeUser): boolean {
  if (!user) return false;
  if (typeof user.canViewReports === 'boolean') return user.canViewReports;
  return isStaff(user) || isModerator(user) || hasPermission(user, 'manage_reports');
}

insert into `Orders` (`id`,`name`,`amount`,`created`) 
  values (1,'O''Brien, Pat',1234.5,str_to_date('15/03/2021','%d/%m/%Y')) ;
insert into `Orders` (`id`,`name`,`amount`,`created`) 
  values (2,CONCAT('back',CHAR(92 USING utf8mb4),CHAR(92 USING utf8mb4),'slash ]] `q`'),-7,str_to_date('01/12/1999','%d/%m/%Y')) ;
insert into `Orders` (`id`,`name`,`amount`,`created`) 
  values (3,null,null,null) ;
